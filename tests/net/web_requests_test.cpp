// Web downloads against real HTTP servers on 127.0.0.1 (Python's http.server and hand-made responses), and
// the refusals that must happen before any traffic.
#include "net/web_requests.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "net/net_fixtures.h"
#include "net/socket_calls.h"
#include "net/sockets.h"
#include "support/scratch.h"

namespace {

class WebRequest : public ::testing::Test {
protected:
    // Runs after every test, failed or not. ResetSocketCalls is called so that the Sockets()
    // overrides several tests install do not reach the next test. The timeout goes back to its
    // default after the silence test lowers it to 300 ms. A nonzero NetUserCount means some
    // request, even a refused one, did not give its network use back.
    void TearDown() override {
        ResetSocketCalls();
        SetWebRequestTimeout(kDefaultWebTimeoutMs);
        EXPECT_EQ(NetUserCount(), 0);  // every request gave its network use back
    }
    // A server that answers every request with response, sent in pieces of piece bytes (0: at once).
    std::unique_ptr<PythonPeer> RawServer(const std::string& response, int piece = 0) {
        // The peer is started with three things: the response file to send, the file where it
        // records the request it got (read back by LastRequest), and the piece size as text.
        WriteWholeFile(scratch_.File("response"), response);
        auto peer = std::make_unique<PythonPeer>(std::vector<std::string>{
            "raw", scratch_.File("response"), scratch_.File("request"), std::to_string(piece)});
        // This is EXPECT rather than ASSERT because ASSERT_* works only in functions returning
        // void. A peer that did not start shows here, and the test carries on to fail at its
        // request.
        EXPECT_GT(peer->port(), 0);
        return peer;
    }
    std::string LastRequest() { return ReadWholeFile(scratch_.File("request")); }

    ScratchFolder scratch_;
};

TEST_F(WebRequest, AMegabyteFromAPlainHttpServerIsSavedByteForByte) {
    // The body is 1 << 20 = 1,048,576 bytes, filled from a fixed linear congruential sequence
    // seeded with 12345 by taking bits 24 to 31 of each wrapped 32-bit state. The bytes look
    // arbitrary, are the same on every run, and any change to one on the way would show.
    std::string body(1 << 20, '\0');
    uint32_t state = 12345;
    for (char& byte : body) byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    WriteWholeFile(scratch_.File("big.bin"), body);
    PythonPeer server({"http", scratch_.path()});
    ASSERT_GT(server.port(), 0);
    // A result of 1 means success; the relative name "saved.bin" ends up in the scratch folder, as
    // the read-back below shows.
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/big.bin"), server.port(), BasicString("saved.bin")), 1);
    // Compared with EXPECT_TRUE on == so that a mismatch does not print both megabyte strings.
    EXPECT_TRUE(ReadWholeFile(scratch_.File("saved.bin")) == body);
}

TEST_F(WebRequest, TheRequestTextIsExactAndTheHostLineHasNoPort) {
    auto server = RawServer("HTTP/1.0 200 OK\r\nX: y\r\n\r\nHELLO");
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/a b?c"), server->port(), BasicString("out.txt")), 1);
    // The path goes out exactly as given, with the space and query unescaped. "Host:" has no space
    // after its colon and no port, although the server listens on a port other than 80, and an
    // empty line ends the request.
    EXPECT_EQ(LastRequest(), "GET /a b?c HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Korvane\r\n\r\n");
    EXPECT_EQ(ReadWholeFile(scratch_.File("out.txt")), "HELLO");
}

TEST_F(WebRequest, TheHeaderEndsAtTwoLineBreaksWhateverTheCarriageReturnsAndPieces) {
    const struct {
        const char* response;
        int piece;
        const char* body;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nX: y\r\n\r\nHELLO", 0, "HELLO"},
        {"HTTP/1.0 200 OK\nX: y\n\nHELLO", 0, "HELLO"},
        {"HTTP/1.0 200 OK\nX: y\n\nHELLO", 1, "HELLO"},
        {"HTTP/1.0 404 Not Found\r\n\r\nmissing\r\n\r\nmore", 3, "missing\r\n\r\nmore"},
        {"HTTP/1.0 200 OK\r\nX: \r\r\n\r\n", 2, ""},
        {"no header end at all\r\n", 0, ""},
    };
    // The cases are: CRLF line ends; bare LF; bare LF sent one byte per piece; a 404 whose body is
    // still saved with 1 returned, where only the first blank line ends the header; a lone CR in a
    // header sent two bytes at a time, with an empty body; and a response with no header end,
    // which returns 1 but leaves the file empty.
    for (const auto& c : cases) {
        // Each case gets its own server and overwrites out.txt, so one case's body cannot pass for
        // the next.
        auto server = RawServer(c.response, c.piece);
        EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), server->port(), BasicString("out.txt")), 1);
        EXPECT_EQ(ReadWholeFile(scratch_.File("out.txt")), c.body) << c.response;
    }
}

TEST_F(WebRequest, TextKeepsOnlyPiecesThatFitTheRoomLeft) {
    const struct {
        std::string response;
        int32_t n;
        const char* text;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\nHELLO", 3, ""},
        {"HTTP/1.0 200 OK\r\n\r\nHELLO", 10, "HELLO"},
        {"HTTP/1.0 200 OK\r\n\r\nHELLO", 5, "HELLO"},
        {"HTTP/1.0 200 OK\r\n\r\nHELLO", 4, ""},  // the room of 5 takes only pieces under 5 bytes
        {std::string("HTTP/1.0 200 OK\r\n\r\nHEL\0LO", 25), 10, "HEL"},  // the text ends at a zero byte
        {"HTTP/1.0 200 OK\r\n\r\nHELLO", -5, ""},
    };
    // A piece is kept when its size is below the room, which starts at n + 1. So n = 5 gives room
    // 6 and HELLO (5 bytes) fits, n = 4 gives room 5 and it is dropped, and n = 3 or -5 keeps
    // nothing. The zero-byte case uses an explicit length of 25 (19 header bytes plus 6 body
    // bytes) so the embedded zero survives the std::string constructor.
    for (const auto& c : cases) {
        auto server = RawServer(c.response);
        EXPECT_STREQ(WebGetToText(BasicString("127.0.0.1"), BasicString("/"), server->port(), c.n).c_str(), c.text)
            << c.n;
    }
}

// A pretend server connection whose receives give these blocks, then the close.
std::vector<std::string> g_blocks;
// Index of the next block receive_bytes hands out; each use of the pretend server sets it back to
// 0.
size_t g_next_block = 0;

// Replaces each socket call with one that succeeds without any network. It returns a made-up
// descriptor of 1000; connect, options, shutdown and close return 0; sends claim every byte went
// out; receives hand out g_blocks one per call and then 0, which the request takes as the server
// closing.
void PretendServer() {
    g_next_block = 0;
    Sockets().open_socket = [](int, int, int) { return 1000; };
    Sockets().connect_socket = [](int, const sockaddr*, socklen_t) { return 0; };
    Sockets().set_nonblocking_io = [](int, int*) { return 0; };
    Sockets().set_option = [](int, int, int, const void*, socklen_t) { return 0; };
    Sockets().send_bytes = [](int, const void*, size_t count, int) { return static_cast<ssize_t>(count); };
    Sockets().shutdown_socket = [](int, int) { return 0; };
    Sockets().close_socket = [](int) { return 0; };
    Sockets().receive_bytes = [](int, void* into, size_t most, int) -> ssize_t {
        if (g_next_block >= g_blocks.size()) return 0;
        const std::string& block = g_blocks[g_next_block++];
        // most is the buffer room the request offers for this receive; the blocks are chosen to
        // stay within it.
        EXPECT_LE(block.size(), most);
        memcpy(into, block.data(), block.size());
        return static_cast<ssize_t>(block.size());
    };
}

TEST_F(WebRequest, APieceTooBigIsDroppedWholeWhileLaterSmallerPiecesAreKept) {
    PretendServer();
    g_blocks = {"HTTP/1.0 200 OK\r\n\r\nAAAAAA", "BB", "CCCCCCCC", "DD", "E"};
    // Room 5: AAAAAA does not fit, BB does (3 left), CCCCCCCC does not, DD does (1 left), E does not.
    EXPECT_STREQ(WebGetToText(BasicString("127.0.0.1"), BasicString("/"), 80, 4).c_str(), "BBDD");
    // The header's ending blank line is split between two receives, so its end must be found
    // across pieces. The AB after it in the same block is already body, and with room 101 both AB
    // and CD are kept.
    g_blocks = {"HTTP/1.0 200 OK\r\n", "\r\nAB", "CD"};
    // The first request used up every block.
    g_next_block = 0;
    EXPECT_STREQ(WebGetToText(BasicString("127.0.0.1"), BasicString("/"), 80, 100).c_str(), "ABCD");
}

TEST_F(WebRequest, RefusedAndUnresolvableServersFailAndLeaveTheFileEmpty) {
    WriteWholeFile(scratch_.File("out.txt"), "old contents");
    // FreeLoopbackPort gives a port nothing listens on, so the connection is refused. The old
    // contents are gone even though nothing was received, and NetLastError reports the errno of
    // the refusal.
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), FreeLoopbackPort(), BasicString("out.txt")), 0);
    EXPECT_EQ(NetLastError(), ECONNREFUSED);
    EXPECT_EQ(ReadWholeFile(scratch_.File("out.txt")), "");
    // Name resolution now fails without any lookup; the file again ends up empty and the text
    // request returns empty.
    Sockets().lookup_host = [](const char*, uint32_t*) { return false; };
    WriteWholeFile(scratch_.File("out.txt"), "old contents");
    EXPECT_EQ(WebGetToFile(BasicString("no.such.host.invalid"), BasicString("/"), 0, BasicString("out.txt")), 0);
    EXPECT_EQ(ReadWholeFile(scratch_.File("out.txt")), "");
    EXPECT_STREQ(WebGetToText(BasicString("no.such.host.invalid"), BasicString("/"), 0, 100).c_str(), "");
}

TEST_F(WebRequest, PortZeroMeansEighty) {
    // Static so that the captureless lambda below can write it.
    static int connected_port = -1;
    Sockets().connect_socket = [](int, const sockaddr* address, socklen_t) {
        // sin_port is in network byte order; failing right after this stops the request before any
        // traffic.
        connected_port = ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
        errno = ECONNREFUSED;
        return -1;
    };
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), 0, BasicString()), 0);
    EXPECT_EQ(connected_port, 80);
}

// Refusals before any traffic: no socket may even be made.
int g_sockets_made = 0;
// Counts each socket that would be made and fails it with EACCES, so a request that gets this far
// stops there with that error.
int CountSocket(int, int, int) { return ++g_sockets_made, errno = EACCES, -1; }

TEST_F(WebRequest, MemoryNamesUnwritableFilesAndOverlongRequestsAreRefusedBeforeAnyTraffic) {
    g_sockets_made = 0;
    Sockets().open_socket = CountSocket;
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), 80, BasicString("mem://1234,5")), 0);
    // Captures standard output until Finish so the refusal message can be checked.
    StdoutCapture capture;
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), 80, BasicString("no/such/folder/x")), 0);
    const std::string printed = capture.Finish();
    EXPECT_NE(printed.find("can't write to file: no/such/folder/x\n"), std::string::npos) << printed;
    // 965 - 9 = 956 slashes. This path alone still goes out, as the last request below shows,
    // while the appended x makes the request one byte too long, so it is refused with
    // ENAMETOOLONG.
    const std::string path(965 - 9, '/');
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString((path + "x").c_str()), 80, BasicString()), 0);
    EXPECT_EQ(NetLastError(), ENAMETOOLONG);
    // The text request applies the same length limit.
    EXPECT_STREQ(WebGetToText(BasicString("127.0.0.1"), BasicString((path + "x").c_str()), 80, 10).c_str(), "");
    EXPECT_EQ(g_sockets_made, 0);
    // 965 bytes in all still go out.
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString(path.c_str()), 80, BasicString()), 0);
    // Only now is a socket tried, and the EACCES comes from CountSocket, not from a length check.
    EXPECT_EQ(g_sockets_made, 1);
    EXPECT_EQ(NetLastError(), EACCES);
}

TEST_F(WebRequest, TheFileIsOpenedThroughTheFileLayerWithItsCaseCorrection) {
    auto server = RawServer("HTTP/1.0 200 OK\r\n\r\nnew");
    WriteWholeFile(scratch_.File("Page.TXT"), "old");
    // The name asked for is page.txt, yet the existing Page.TXT receives the new body.
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), server->port(), BasicString("page.txt")), 1);
    EXPECT_EQ(ReadWholeFile(scratch_.File("Page.TXT")), "new");
}

TEST_F(WebRequest, AServerThatNeverAnswersEndsTheRequestAfterTheSilenceLimit) {
    PythonPeer server({"silent"});
    ASSERT_GT(server.port(), 0);
    // 300 ms instead of the default keeps the test short; TearDown restores the default.
    SetWebRequestTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WebGetToFile(BasicString("127.0.0.1"), BasicString("/"), server.port(), BasicString("out.txt")), 0);
    EXPECT_STREQ(WebGetToText(BasicString("127.0.0.1"), BasicString("/"), server.port(), 10).c_str(), "");
    // Ten seconds is generous for two requests each bounded by 300 ms of silence, yet short enough
    // to show the limit applied.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
