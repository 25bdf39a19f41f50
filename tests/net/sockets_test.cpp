// Numbered sockets over real loopback sockets, and through the socket seam where the system has to misbehave.
#include "net/sockets.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "net/net_fixtures.h"
#include "net/socket_calls.h"

namespace {

class Sockets_ : public ::testing::Test {
protected:
    // Each test starts with one use of the network.
    void SetUp() override { NetInit(); }
    // The real socket calls are put back, and shutdown repeats until the use count is zero, so
    // uses that a test added or left behind do not leak into the next test.
    void TearDown() override {
        ResetSocketCalls();
        while (NetUserCount() > 0) NetShutdown();
    }
};
using SocketTable = Sockets_;
using SocketTraffic = Sockets_;
using SocketSeam = Sockets_;

// F_GETFD fails on a descriptor that is not open.
bool DescriptorIsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

// A connected pair: a slot made by TcpConnect and the slot TcpAccept gave for it.
struct ConnectedPair {
    // peer receives the address that TcpAccept reports for the connecting side.
    int32_t listener = -1, client = -1, server = -1, peer = 0;
};
// Accept is polled because a slot is non-blocking and gives -1 until the connection is queued.
ConnectedPair Connect() {
    ConnectedPair pair;
    const int port = FreeLoopbackPort();
    pair.listener = TcpListen(port);
    pair.client = TcpConnect(BasicString("127.0.0.1"), port);
    WaitUntil([&] { return (pair.server = TcpAccept(pair.listener, pair.peer)) >= 0; });
    return pair;
}

TEST_F(SocketTable, SlotsAreTakenFromTheLowestFreeOneAndReused) {
    // Listening and datagram sockets share one table, numbered from 0, with the lowest free slot
    // taken first.
    EXPECT_EQ(TcpListen(FreeLoopbackPort()), 0);
    EXPECT_EQ(TcpListen(FreeLoopbackPort()), 1);
    EXPECT_EQ(UdpOpen(0), 2);
    // Closing gives 1 for a slot in use and 0 for a free or out-of-range slot.
    EXPECT_EQ(SocketClose(0), 1);
    EXPECT_EQ(SocketClose(0), 0);  // already free
    EXPECT_EQ(UdpOpen(0), 0);
    EXPECT_EQ(SocketClose(-1), 0);
    EXPECT_EQ(SocketClose(kSocketSlotCount), 0);
}

TEST_F(SocketTable, AllSlotsInUseGiveMinusOneAndError12) {
    // Runs in a child process because it raises the descriptor limit and fills every slot.
    const ProcessResult result = RunInChild([] {
        // 1024 real sockets need more descriptors than a small default limit allows.
        rlimit limit{};
        // 1100 leaves room for the 1024 sockets plus the descriptors already open; if the hard
        // limit is lower, it cannot be raised and the test is skipped.
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1100) {
            printf("skip\n");
            return;
        }
        limit.rlim_cur = 1100;
        setrlimit(RLIMIT_NOFILE, &limit);
        NetInit();
        // opened counts only while each new slot gets the next number in order.
        int32_t opened = 0;
        while (opened < kSocketSlotCount && UdpOpen(0) == opened) ++opened;
        // With the table full, both kinds of socket fail with -1 and error 12.
        const int32_t extra = UdpOpen(0);
        printf("opened=%d extra=%d error=%d\n", opened, extra, NetLastError());
        const int32_t listen = TcpListen(0);
        printf("listen=%d error=%d\n", listen, NetLastError());
        // Freeing slot 517 in the middle makes exactly that slot the next one given out.
        SocketClose(517);
        printf("reused=%d\n", UdpOpen(0));
        NetShutdown();
    });
    if (result.output == "skip\n") GTEST_SKIP() << "descriptor limit too small";
    EXPECT_EQ(result.output, "opened=1024 extra=-1 error=12\nlisten=-1 error=12\nreused=517\n");
}

TEST_F(SocketTable, TheLastShutdownClosesEverySocketOfBothKinds) {
    // With two uses, the first shutdown only lowers the count and both sockets stay open; the
    // second closes every socket.
    NetInit();  // a second user
    const int32_t tcp = TcpListen(FreeLoopbackPort());
    const int32_t udp = UdpOpen(0);
    const int tcp_descriptor = SocketDescriptor(tcp), udp_descriptor = SocketDescriptor(udp);
    NetShutdown();
    EXPECT_TRUE(DescriptorIsOpen(tcp_descriptor));
    EXPECT_EQ(SocketDescriptor(udp), udp_descriptor);
    NetShutdown();
    EXPECT_EQ(NetUserCount(), 0);
    EXPECT_EQ(SocketDescriptor(tcp), -1);
    EXPECT_EQ(SocketDescriptor(udp), -1);
    EXPECT_FALSE(DescriptorIsOpen(tcp_descriptor));
    EXPECT_FALSE(DescriptorIsOpen(udp_descriptor));
    // An extra shutdown at zero does not go negative.
    NetShutdown();  // below zero stays at zero
    EXPECT_EQ(NetUserCount(), 0);
}

TEST_F(SocketTable, ClosingADatagramSlotClosesItsSocket) {
    const int32_t udp = UdpOpen(0);
    const int descriptor = SocketDescriptor(udp);
    EXPECT_EQ(SocketClose(udp), 1);
    EXPECT_FALSE(DescriptorIsOpen(descriptor));
}

TEST_F(SocketTraffic, ReceiveGivesMinusTwoWhenNothingIsThereAndStopsTheTextAtAZeroByte) {
    const ConnectedPair pair = Connect();
    ASSERT_GE(pair.server, 0);
    EXPECT_EQ(pair.peer, 0x7F000001);
    BasicString text("old");
    // -2 means nothing is waiting, and the old text is cleared anyway.
    EXPECT_EQ(SocketReceive(pair.server, text, 100), -2);
    EXPECT_STREQ(text.c_str(), "");
    // Five bytes with a zero byte inside: the count says 5, but the text stops at the zero byte.
    ASSERT_EQ(send(SocketDescriptor(pair.client), "ab\0cd", 5, 0), 5);
    int32_t count = -2;
    WaitUntil([&] { return (count = SocketReceive(pair.server, text, 100)) != -2; });
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(text.c_str(), "ab");
    EXPECT_EQ(text.length(), 2u);
    // The peer goes: 0 and an empty text.
    SocketClose(pair.client);
    WaitUntil([&] { return (count = SocketReceive(pair.server, text, 100)) != -2; });
    EXPECT_EQ(count, 0);
    EXPECT_STREQ(text.c_str(), "");
}

TEST_F(SocketTraffic, SendLoopsUntilALargeTextIsOutWhileThePeerReadsSlowly) {
    const ConnectedPair pair = Connect();
    ASSERT_GE(pair.server, 0);
    // 4 MiB sent as one text while another thread reads in blocks of up to 64 KiB, so the send has
    // to keep going as the reader drains.
    std::string big(4 << 20, 'x');
    // A changing letter every 4093 bytes makes a lost, repeated or shifted block change the
    // content being compared.
    for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
    std::string received;
    std::thread reader([&] {
        BasicString block;
        WaitUntil(
            [&] {
                const int32_t count = SocketReceive(pair.server, block, 65536);
                if (count > 0) received.append(block.data(), static_cast<size_t>(count));
                // Reading stops at the full size, at the peer's close (0), or at an error (-1).
                return received.size() >= big.size() || count == 0 || count == -1;
            },
            20000);
    });
    EXPECT_EQ(SocketSend(pair.client, BasicString(big.c_str())), static_cast<int32_t>(big.size()));
    reader.join();
    EXPECT_TRUE(received == big);
}

TEST_F(SocketTraffic, ARefusedConnectionReportsError111) {
    const int port = FreeLoopbackPort();
    // Nothing listens on a port that was just free, so the connection is refused; 111 is that
    // errno on Linux.
    EXPECT_EQ(TcpConnect(BasicString("127.0.0.1"), port), -1);
    EXPECT_EQ(NetLastError(), 111);
    // The error text is the number, a space, and the system's message for it.
    EXPECT_EQ(std::string(SocketErrorText().c_str()), std::string("111 ") + strerror(111));
    // The slot taken for the failed attempt is back in the table.
    EXPECT_EQ(SocketDescriptor(0), -1);  // the slot went back
}

TEST_F(SocketTraffic, DatagramsGoToTheGivenAddressAndBroadcastIsOn) {
    const int port = FreeLoopbackPort();
    const int32_t receiver = UdpOpen(port);
    const int32_t sender = UdpOpen(0);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    int broadcast = 0;
    socklen_t size = sizeof(broadcast);
    getsockopt(SocketDescriptor(sender), SOL_SOCKET, SO_BROADCAST, &broadcast, &size);
    EXPECT_EQ(broadcast, 1);
    int32_t peer = 5;
    // Accepting on a datagram slot fails without setting an error, while a listener with nobody
    // waiting fails with EAGAIN.
    EXPECT_EQ(TcpAccept(receiver, peer), -1);  // nothing to accept on a datagram slot
    EXPECT_EQ(NetLastError(), 0);
    const int32_t listener = TcpListen(FreeLoopbackPort());
    EXPECT_EQ(TcpAccept(listener, peer), -1);  // nobody is waiting
    EXPECT_EQ(NetLastError(), EAGAIN);
    // Address 0 and port 0 are refused, and so is a plain send on a datagram slot.
    EXPECT_EQ(SocketSendTo(sender, BasicString("ping"), 0, 0), -1);
    EXPECT_EQ(SocketSend(sender, BasicString("ping")), -1);  // a datagram needs an address
    EXPECT_EQ(SocketSendTo(sender, BasicString("ping"), 0x7F000001, port), 4);
    BasicString text;
    int32_t count = -2;
    WaitUntil([&] { return (count = SocketReceive(receiver, text, 64)) != -2; });
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(text.c_str(), "ping");
}

TEST_F(SocketTraffic, BlockingFlagSwitchesTheSocketsMode) {
    const int32_t udp = UdpOpen(0);
    const int descriptor = SocketDescriptor(udp);
    // Slots start non-blocking; flag 1 clears O_NONBLOCK, and flag 0 sets it again.
    EXPECT_NE(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    SetSocketBlocking(udp, 1);
    EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    SetSocketBlocking(udp, 0);
    EXPECT_NE(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    SetSocketBlocking(udp + 1, 1);  // a free slot: nothing happens
}

TEST(SocketAddresses, AddressesPrintMostSignificantOctetFirstAndLoopbackResolves) {
    const struct {
        int32_t address;
        const char* text;
    } cases[] = {{0x7F000001, "127.0.0.1"}, {0, "0.0.0.0"}, {-1, "255.255.255.255"}, {0x0A0B0C0D, "10.11.12.13"}};
    for (const auto& c : cases) EXPECT_STREQ(AddressToText(c.address).c_str(), c.text);
    EXPECT_EQ(ResolveHost(BasicString("127.0.0.1")), 0x7F000001);
    EXPECT_EQ(ResolveHost(BasicString("localhost")), 0x7F000001);
}

// The seam's pretend machine: its host name lookup gives these addresses.
std::vector<const char*> g_machine_addresses;
// The records live in globals so the list handed back still points at valid memory after
// PretendAddresses returns; free_addresses is stubbed out to do nothing.
std::vector<sockaddr_in> g_address_records;
std::vector<addrinfo> g_address_list;

// Builds a linked list with one IPv4 record per pretend address; with no addresses it reports
// EAI_NONAME.
int PretendAddresses(const char*, const char*, const addrinfo*, addrinfo** result) {
    g_address_records.assign(g_machine_addresses.size(), sockaddr_in{});
    g_address_list.assign(g_machine_addresses.size(), addrinfo{});
    for (size_t i = 0; i < g_machine_addresses.size(); ++i) {
        g_address_records[i].sin_family = AF_INET;
        inet_pton(AF_INET, g_machine_addresses[i], &g_address_records[i].sin_addr);
        g_address_list[i].ai_family = AF_INET;
        g_address_list[i].ai_addr = reinterpret_cast<sockaddr*>(&g_address_records[i]);
        g_address_list[i].ai_next = i + 1 < g_address_list.size() ? &g_address_list[i + 1] : nullptr;
    }
    *result = g_address_list.empty() ? nullptr : &g_address_list[0];
    return g_address_list.empty() ? EAI_NONAME : 0;
}

TEST_F(SocketSeam, LocalAddressesLeaveOutLoopbackAndTheFirstOneIsThisMachine) {
    Sockets().lookup_addresses = PretendAddresses;
    Sockets().free_addresses = [](addrinfo*) {};
    const struct {
        std::vector<const char*> machine;
        const char* list;
        int32_t own_address;
    } cases[] = {
        {{"127.0.1.1", "10.1.2.3", "192.168.0.7"}, "10.1.2.3|192.168.0.7", 0x0A010203},
        {{"127.0.1.1"}, "", 0x7F000001},
        {{}, "", 0x7F000001},
    };
    for (const auto& c : cases) {
        g_machine_addresses = c.machine;
        EXPECT_STREQ(LocalAddresses().c_str(), c.list);
        EXPECT_EQ(ResolveHost(BasicString("")), c.own_address);
    }
    EXPECT_EQ(NetUserCount(), 1);  // LocalAddresses gave back its own use of the network
}

TEST_F(SocketSeam, AnUnresolvableNameGivesMinusOneWithoutTryingToConnect) {
    // The lookup fails, and the connect stub counts calls to show that none is made.
    Sockets().lookup_host = [](const char*, uint32_t*) { return false; };
    static int connects = 0;
    Sockets().connect_socket = [](int, const sockaddr*, socklen_t) { return ++connects, -1; };
    EXPECT_EQ(ResolveHost(BasicString("nowhere.invalid")), -1);
    EXPECT_EQ(TcpConnect(BasicString("nowhere.invalid"), 80), -1);
    EXPECT_EQ(connects, 0);
}

// A send that takes at most 3 bytes per call and says "try again" every other call.
std::string g_sent;
// Counts calls so that every even call can be made to fail.
int g_send_calls = 0;
// The first call takes 3 bytes, the second says try again, and so on alternately.
ssize_t ChoppySend(int, const void* bytes, size_t count, int flags) {
    EXPECT_NE(flags & MSG_NOSIGNAL, 0);  // a vanished peer must not end the program with SIGPIPE
    if (++g_send_calls % 2 == 0) {
        errno = EAGAIN;
        return -1;
    }
    const size_t taken = count < 3 ? count : 3;
    g_sent.append(static_cast<const char*>(bytes), taken);
    return static_cast<ssize_t>(taken);
}

TEST_F(SocketSeam, SendCarriesOnAfterShortSendsAndTryAgainUntilEverythingIsOut) {
    const int32_t udp = UdpOpen(0);
    const ConnectedPair pair = Connect();
    g_sent.clear();
    Sockets().send_bytes = ChoppySend;
    // Readiness is reported at once, so the retries after EAGAIN need no real wait.
    Sockets().wait_for_events = [](pollfd*, nfds_t, int) { return 1; };
    // 12 bytes take four 3-byte calls with an EAGAIN between each pair, 7 calls in all.
    EXPECT_EQ(SocketSend(pair.client, BasicString("hello, world")), 12);
    EXPECT_EQ(g_sent, "hello, world");
    // A hard error such as EPIPE ends the send with -1 and is recorded as the last error.
    Sockets().send_bytes = [](int, const void*, size_t, int) -> ssize_t { return errno = EPIPE, -1; };
    EXPECT_EQ(SocketSend(pair.client, BasicString("x")), -1);
    EXPECT_EQ(NetLastError(), EPIPE);
    EXPECT_GE(udp, 0);
}

TEST_F(SocketSeam, ReceiveErrorsMapToZeroMinusTwoAndMinusOne) {
    const int32_t udp = UdpOpen(0);
    // ECONNRESET counts as the peer closing (0) and EAGAIN as nothing waiting (-2); any other
    // error gives -1. Every case clears the text and records errno.
    const struct {
        int error;
        int32_t result;
    } cases[] = {{ECONNRESET, 0}, {EAGAIN, -2}, {EBADF, -1}, {ENOTCONN, -1}};
    for (const auto& c : cases) {
        // Static so the lambda needs no capture and can convert to the function pointer that the
        // socket calls take.
        static int error;
        error = c.error;
        Sockets().receive_bytes = [](int, void*, size_t, int) -> ssize_t { return errno = error, -1; };
        BasicString text("kept?");
        EXPECT_EQ(SocketReceive(udp, text, 10), c.result) << c.error;
        EXPECT_STREQ(text.c_str(), "");
        EXPECT_EQ(NetLastError(), c.error);
    }
}

TEST_F(SocketSeam, BroadcastFallsBackToAOneCharacterOption) {
    static std::vector<socklen_t> sizes;
    static char character_value = 0;
    sizes.clear();
    // Any broadcast option size except one char fails with EINVAL; each size tried is recorded,
    // along with the char value.
    Sockets().set_option = [](int, int, int name, const void* value, socklen_t size) {
        if (name != SO_BROADCAST) return 0;
        sizes.push_back(size);
        if (size == 1) character_value = *static_cast<const char*>(value);
        return size == 1 ? 0 : (errno = EINVAL, -1);
    };
    EXPECT_GE(UdpOpen(0), 0);
    // The int-sized option is tried first, then a single '1' character.
    EXPECT_EQ(sizes, (std::vector<socklen_t>{sizeof(int), 1}));
    EXPECT_EQ(character_value, '1');
}

}  // namespace
