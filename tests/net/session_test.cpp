// Live sessions on loopback: a host in this process with clients of our own (other processes of the session
// peer program), a Python peer speaking the wire format by hand, and hostile peers that must not hurt the
// others.
#include "net/net_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/finish.h"
#include "frame/startup.h"
#include "frame/system_calls.h"
#include "net/net_fixtures.h"
#include "net/sockets.h"
#include "support/scratch.h"

namespace {

class LiveSession : public ::testing::Test {
protected:
    // Each test gets a fresh session object and a port that was free on loopback just before, so
    // tests never depend on a fixed port.
    void SetUp() override {
        CreateNetSession();
        port_ = FreeLoopbackPort();
    }
    // The session is released first, so that the network use count must be back at zero; any test
    // that leaves a use of the network behind fails here.
    void TearDown() override {
        ReleaseNetSession();
        EXPECT_EQ(NetUserCount(), 0);
    }
    // Waits up to 5 s for a text for player id.
    std::string NextText(int32_t id, int timeout_ms = 5000) {
        std::string text;
        WaitUntil(
            [&] {
                // ReceiveText gives an empty text when nothing is waiting for that id, so an empty
                // result means keep polling; the text is copied out into a std::string.
                text = ReceiveText(id).c_str();
                return !text.empty();
            },
            timeout_ms);
        // On timeout the text is still empty, which is how the 300 ms calls below assert that
        // nothing more arrived.
        return text;
    }
    // NextLeftPlayer gives 0 while no departure is queued, so polling stops at the first nonzero
    // id; 0 comes back if the wait runs out.
    int32_t NextLeft(int timeout_ms = 5000) {
        int32_t id = 0;
        WaitUntil([&] { return (id = NextLeftPlayer()) != 0; }, timeout_ms);
        return id;
    }

    // Chosen in SetUp and reused within a test, for example to host again on the same port right
    // after leaving.
    int port_ = 0;
};

TEST_F(LiveSession, AHostsOwnPlayersGetIdsTextsAndAnswers) {
    ASSERT_EQ(HostSession(port_), 1);
    EXPECT_EQ(IsSessionRunning(), 1);
    // Ids are handed out from 101 upward, one per player created in this session.
    EXPECT_EQ(CreatePlayer(BasicString("alice")), 101);
    EXPECT_EQ(CreatePlayer(BasicString("bob")), 102);
    EXPECT_EQ(PlayerCount(), 2);  // the query player made for it (103) is not counted
    EXPECT_EQ(PlayerIdAt(0), 101);
    EXPECT_EQ(PlayerIdAt(1), 102);
    // Indexes past either end give 0 rather than failing.
    EXPECT_EQ(PlayerIdAt(2), 0);
    EXPECT_EQ(PlayerIdAt(-1), 0);
    EXPECT_STREQ(PlayerName(102).c_str(), "bob");
    EXPECT_STREQ(PlayerName(103).c_str(), "query");
    // An unknown id gives the text "NO_DATA" rather than an empty name.
    EXPECT_STREQ(PlayerName(999).c_str(), "NO_DATA");

    EXPECT_EQ(SendText(101, 102, BasicString("hello")), 1);
    EXPECT_EQ(NextText(102), "hello");
    EXPECT_EQ(LastSender(), 101);
    // Target 0 sends to every player; the next two checks show it reaches 102 exactly once and
    // never comes back to 101.
    EXPECT_EQ(SendText(101, 0, BasicString("to all")), 1);
    EXPECT_EQ(NextText(102), "to all");
    EXPECT_EQ(NextText(102, 300), "");  // once
    EXPECT_EQ(NextText(101, 300), "");  // never to its sender
    // An unknown receiver simply has nothing waiting.
    EXPECT_STREQ(ReceiveText(555).c_str(), "");

    // A zero sender and a target far outside the id range are both refused with 0.
    EXPECT_EQ(SendText(0, 102, BasicString("x")), 0);
    EXPECT_EQ(SendText(101, 0xFF00, BasicString("x")), 0);
    // 1024 characters is the limit: 1025 is refused, and 1024 is accepted and arrives whole.
    EXPECT_EQ(SendText(101, 102, BasicString(std::string(1025, 'x').c_str())), 0);
    EXPECT_EQ(SendText(101, 102, BasicString(std::string(1024, 'x').c_str())), 1);
    EXPECT_EQ(NextText(102), std::string(1024, 'x'));

    // Removing id 0 or an unknown id queues no departure; the check at the next NextLeftPlayer
    // call shows only 102 was reported, and only once.
    RemovePlayer(0);
    RemovePlayer(0xFF00);
    RemovePlayer(102);
    EXPECT_EQ(NextLeft(), 102);
    EXPECT_EQ(NextLeftPlayer(), 0);
    EXPECT_EQ(PlayerCount(), 1);

    // Leaving clears the players and gives back the session's use of the network, so the use count
    // drops to zero before TearDown.
    LeaveSession();
    EXPECT_EQ(IsSessionRunning(), 0);
    EXPECT_EQ(PlayerCount(), 0);
    EXPECT_STREQ(PlayerName(101).c_str(), "NO_DATA");
    EXPECT_EQ(NetUserCount(), 0);
    // A new session starts from 101 again, on the same port at once.
    ASSERT_EQ(HostSession(port_), 1);
    EXPECT_EQ(CreatePlayer(BasicString("again")), 101);
}

TEST_F(LiveSession, WithoutASessionCommandsFailQuickly) {
    const auto start = std::chrono::steady_clock::now();
    // Each call must give its failure value without waiting; the whole sequence, including a join
    // to a port nobody listens on, is held under 2 s.
    EXPECT_EQ(CreatePlayer(BasicString("nobody")), 0);
    EXPECT_EQ(PlayerCount(), 0);
    EXPECT_STREQ(PlayerName(101).c_str(), "NO_DATA");
    EXPECT_EQ(SendText(101, 102, BasicString("x")), 0);
    EXPECT_EQ(NextLeftPlayer(), 0);
    EXPECT_EQ(JoinSession(BasicString("127.0.0.1"), port_), 0);  // nobody listens
    EXPECT_EQ(IsSessionRunning(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(LiveSession, JoiningAHostThatNeverAnswersTheHandshakeFailsAndLeavesTheSessionIdle) {
    // The test takes its own network use for the listener, which is why one use is left after the
    // failed join; NetShutdown gives it back before TearDown checks for zero.
    NetInit();
    // The kernel completes the TCP connection from the backlog, so the join gets connected and can
    // only fail while waiting for the handshake reply.
    const int32_t mute = TcpListen(port_);  // accepts (in the backlog) but never answers
    ASSERT_GE(mute, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(JoinSession(BasicString("127.0.0.1"), port_), 0);
    // The join has to give up on its own handshake wait within 12 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    EXPECT_EQ(IsSessionRunning(), 0);
    EXPECT_EQ(NetUserCount(), 1);  // only the test's own use is left
    NetShutdown();
}

TEST_F(LiveSession, APeerSpeakingTheWireFormatByHandExchangesThirteenByteTexts) {
    // The scratch file is where the Python peer writes the messages it saw.
    ScratchFolder scratch;
    ASSERT_EQ(HostSession(port_), 1);
    ASSERT_EQ(CreatePlayer(BasicString("alice")), 101);
    // The peer joins, sends "hello" and records what the host sends it; its texts arrive from id
    // 102.
    PythonPeer peer({"session-text", std::to_string(port_), scratch.File("seen")});
    EXPECT_EQ(NextText(101), "hello");
    EXPECT_EQ(LastSender(), 102);
    EXPECT_EQ(SendText(101, 102, BasicString("howdy")), 1);
    // The peer has to have exited before its file is read.
    ASSERT_TRUE(peer.WaitForEnd(10000));
    // The id assignment, then the text relayed byte for byte: 7 header bytes, 5 characters, a zero.
    EXPECT_EQ(ReadWholeFile(scratch.File("seen")), "0200006600000000\n03050066006500686f77647900\n");
}

TEST_F(LiveSession, TwoProcessesHostAndJoinAskAndTalk) {
    ScratchFolder scratch;
    const std::string port = std::to_string(port_);
    const std::string hosted = scratch.File("hosted"), joined = scratch.File("joined");
    // Each script runs in its own peer process, with commands separated by ';'. The touch and
    // waitfile pairs order the two processes: the client joins only after alice exists, and the
    // host queries only after bob exists.
    const std::vector<ProcessResult> results = RunSessionPeers({
        "host " + port + ";create alice;touch " + hosted + ";waitfile " + joined +
            ";count;idat 0;idat 1;idat 2;name 103;recv 101;send 101 0 to-all;recv 101;left;running",
        "waitfile " + hosted + ";join " + port + ";create bob;touch " + joined +
            ";send 103 101 hi-alice;recv 103;send 103 101 bye;remove 103;count;sleep 300",
    });
    // The block only has to appear somewhere in the output, which is printed on failure. The host
    // lists bob at index 1 but not the client's query player 102, and it reports 103 as having
    // left after the client's remove.
    EXPECT_NE(results[0].output.find("host: 1\ncreate alice: 101\ntouch\nwaitfile " + joined +
                                     ": yes\ncount: 2\nidat 0: 101\nidat 1: 103\nidat 2: 0\nname 103: bob\n"
                                     "recv 101: hi-alice from 103\nsend: 1\nrecv 101: bye from 103\nleft: 103\n"
                                     "running: 1\n"),
              std::string::npos)
        << results[0].output;
    // The client's query player (made by the join handshake) took 102, so bob is 103.
    EXPECT_NE(results[1].output.find("join: 1\ncreate bob: 103\ntouch\nsend: 1\nrecv 103: to-all from 101\n"
                                     "send: 1\nremove 103\ncount: 1\n"),
              std::string::npos)
        << results[1].output;
}

TEST_F(LiveSession, ThreeProcessesAllTextsArriveOnceAndAKilledClientIsReportedAsLeft) {
    ScratchFolder scratch;
    const std::string port = std::to_string(port_);
    // Each file signals one step; "sent" marks that bob's text to all players has gone out.
    const std::string hosted = scratch.File("hosted"), b_ready = scratch.File("b"), c_ready = scratch.File("c"),
                      sent = scratch.File("sent");
    // Ids: alice 101 (host), B's query 102, bob 103, C's query 104, carol 105 (B waits for C's join).
    const std::vector<ProcessResult> results = RunSessionPeers({
        "host " + port + ";create alice;touch " + hosted + ";recv 101;quiet 101 300;left;count",
        "waitfile " + hosted + ";join " + port + ";create bob;touch " + b_ready + ";waitfile " + c_ready +
            ";send 103 0 from-bob;touch " + sent + ";quiet 103 500",
        "waitfile " + b_ready + ";join " + port + ";create carol;touch " + c_ready + ";recv 105;quiet 105 300;die",
    });
    // Carol's process dies after its checks, so the host reports 105 as having left, and its count
    // falls to alice and bob.
    EXPECT_NE(results[0].output.find("recv 101: from-bob from 103\nquiet 101: yes\nleft: 105\ncount: 2\n"),
              std::string::npos)
        << results[0].output;
    EXPECT_NE(results[1].output.find("create bob: 103\n"), std::string::npos) << results[1].output;
    EXPECT_NE(results[1].output.find("quiet 103: yes\n"), std::string::npos) << results[1].output;
    // Carol receives bob's text to all players exactly once, and nothing more arrives during her
    // quiet period.
    EXPECT_NE(results[2].output.find("create carol: 105\ntouch\nrecv 105: from-bob from 103\nquiet 105: yes\n"),
              std::string::npos)
        << results[2].output;
    // The die command ends the third process by SIGKILL, so the host learns of carol's departure
    // only from the dropped connection.
    EXPECT_EQ(results[2].signal, SIGKILL);
}

TEST(SessionShutdown, TheRuntimesShutdownStopsARunningSessionAndClosesTheProgramsSockets) {
    const int port = FreeLoopbackPort();
    // Runs in a child process because the runtime shutdown tears down program-wide state.
    const ProcessResult result = RunInChild([port] {
        // Startup's program launch and shell calls are replaced with stubs, so the child starts
        // nothing else.
        System().exec_program = [](const char*, const char*) { return -1; };
        System().run_shell = [](const char*) { return 0; };
        RuntimeStartup("Test");
        NetInit();
        // This socket belongs to the program, not the session, which shows that shutdown closes
        // the program's own sockets too.
        const int32_t own = UdpOpen(0);
        const int own_descriptor = SocketDescriptor(own);
        const int32_t hosted = HostSession(port);
        const int32_t player = CreatePlayer(BasicString("a"));
        printf("host=%d player=%d\n", hosted, player);
        ShutdownRuntime();
        // The expected values are no session, no network uses, the slot emptied, and the
        // underlying descriptor closed.
        printf("session=%d users=%d own=%d open=%d\n", g_net_session != nullptr, NetUserCount(), SocketDescriptor(own),
               fcntl(own_descriptor, F_GETFD) != -1);
        // The port is free again at once.
        printf("listen=%d\n", TcpListen(port) >= 0);
        // _exit skips exit handlers and does not flush stdio, so the output has to be flushed by
        // hand or it is lost.
        fflush(stdout);
        _exit(0);
    });
    EXPECT_NE(result.output.find("host=1 player=101\nsession=0 users=0 own=-1 open=0\nlisten=1\n"), std::string::npos)
        << result.output;
}

// Hostile peers against a host in this process. A well-behaved wire client keeps talking to the host's own
// player throughout; what the hostile ones do must never cost it a message.
class HostilePeers : public LiveSession {
protected:
    void SetUp() override {
        LiveSession::SetUp();
        // Every hostile test starts with a hosted session, the host's player 101, and an announced
        // well-behaved client.
        ASSERT_EQ(HostSession(port_), 1);
        ASSERT_EQ(CreatePlayer(BasicString("host player")), 101);
        good_ = std::make_unique<WireClient>(port_);
        ASSERT_TRUE(good_->connected());
        good_id_ = good_->Announce("good");
        ASSERT_TRUE(IsValidPlayerId(good_id_));
    }
    // The good client's texts reach the host's player, in order and whole.
    void ExpectTheGoodClientIsServed(const std::string& tag, int count = 3) {
        // All texts are sent before any is read, and each must come back tagged with its index in
        // sending order.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(good_->Send(kTextMessage, 101, good_id_, tag + std::to_string(i)));
        for (int i = 0; i < count; ++i) EXPECT_EQ(NextText(101), tag + std::to_string(i));
    }

    // This client stays connected for the whole test; its id comes from the host during Announce.
    std::unique_ptr<WireClient> good_;
    uint16_t good_id_ = 0;
};

TEST_F(HostilePeers, GarbageOversizedAndTruncatedMessagesCostOnlyTheirOwnConnection) {
    // Each case gives the bytes to send, whether the connection first becomes a player, and how
    // long the host may take to drop it.
    const struct {
        const char* what;
        std::string bytes;
        bool announce_first;
        int drop_within_ms;
    } cases[] = {
        {"oversized", std::string("\x03\xD0\x07\x65\x00\x66\x00", 7) + std::string(100, 'x'), true, 1000},
        {"truncated", std::string("\x03\x0C\x00\x65\x00\x66\x00half", 11), true, 4000},
        {"garbage", std::string("\x7F\x10\x00\xFF\xFF\x01\x02junkjunkjunk\x00\xFF\x03", 22) + std::string(3000, '\xFF'), false,
         4000},
    };
    // The good client is served before the drop is checked, so a hostile connection that stalls
    // the host shows up as a missing text.
    for (const auto& c : cases) {
        WireClient hostile(port_);
        ASSERT_TRUE(hostile.connected());
        uint16_t id = 0;
        if (c.announce_first) id = hostile.Announce(c.what);
        ASSERT_TRUE(hostile.SendBytes(c.bytes));
        ExpectTheGoodClientIsServed(c.what);
        EXPECT_TRUE(hostile.ClosedByHost(c.drop_within_ms)) << c.what;
        if (c.announce_first) {
            // Only an announced connection has a player, so only in those cases is a departure
            // reported.
            EXPECT_EQ(NextLeft(), id) << c.what;
        }
    }
    // Only the host's player and the good client remain at the end.
    EXPECT_EQ(PlayerCount(), 2);
}

TEST_F(HostilePeers, AFloodOfConnectionsFillsTheTableButTheConnectedKeepTalking) {
    std::vector<std::unique_ptr<WireClient>> flood;
    for (int i = 0; i < 200; ++i) flood.push_back(std::make_unique<WireClient>(port_));
    ExpectTheGoodClientIsServed("during the flood");
    // The table holds 128 connections (the host's own and the good client's among them); the rest are closed.
    int closed = 0;
    // Each connection the host has closed is closed on this side as well and counted once; its
    // descriptor goes negative, so it is skipped on later passes.
    const auto count_closed = [&] {
        for (auto& client : flood) {
            if (client->descriptor() >= 0 && client->ClosedByHost(0)) {
                client->Close();
                ++closed;
            }
        }
        // 128 slots minus the host's own and the good client's leaves 126 for the flood, so 200 −
        // 126 = 74 must be closed.
        return closed >= 200 - 126;
    };
    WaitUntil(count_closed, 10000);
    // After the target is reached, counting again later proves that exactly 74 were closed, with
    // none of the 126 admitted connections dropped afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    count_closed();
    EXPECT_EQ(closed, 200 - 126);
    // Destroying the clients closes the remaining connections before the last check.
    flood.clear();
    ExpectTheGoodClientIsServed("after the flood");
}

TEST_F(HostilePeers, AClientThatNeverReadsIsDroppedWithoutLosingAnyoneElsesMessages) {
    WireClient sleeper(port_);
    const uint16_t sleeper_id = sleeper.Announce("sleeper");
    ASSERT_TRUE(IsValidPlayerId(sleeper_id));
    // Texts to all players pile up for the sleeper far beyond what its socket and the host's outbox take.
    const std::string filler(1000, 'f');
    // 8000 texts of about 1000 bytes each, roughly 8 MB, all addressed to every player.
    const int count = 8000;
    // The sender runs on its own thread so the main thread can drain player 101 meanwhile; it
    // stops early if a send fails.
    std::thread talker([&] {
        for (int i = 0; i < count; ++i)
            if (!good_->Send(kTextMessage, kAllPlayers, good_id_, std::to_string(i) + filler)) break;
    });
    int received = 0;
    WaitUntil(
        [&] {
            // Each poll drains everything waiting, and every text must be the next index in
            // sequence, so a lost or reordered text fails at once.
            for (BasicString text = ReceiveText(101); !text.empty(); text = ReceiveText(101)) {
                EXPECT_EQ(std::string(text.c_str()), std::to_string(received) + filler);
                ++received;
            }
            return received >= count;
        },
        30000);
    talker.join();
    EXPECT_EQ(received, count);
    // The only acceptable outcome for the sleeper is that it is dropped and reported as having
    // left.
    EXPECT_EQ(NextLeft(), sleeper_id);
    ExpectTheGoodClientIsServed("after the sleeper");
}

}  // namespace
