// The two web download commands over one request loop.
#include "net/web_requests.h"

#include <sys/time.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/case_paths.h"
#include "net/socket_calls.h"
#include "net/sockets.h"

namespace {

constexpr int32_t kResponseBlock = 1023;

std::atomic<int32_t> g_web_timeout_ms{kDefaultWebTimeoutMs};

// Where the body goes, piece by piece.
class BodySink {
public:
    virtual ~BodySink() = default;
    virtual void Take(const char* bytes, uint32_t count) = 0;
};

class FileSink : public BodySink {
public:
    explicit FileSink(FILE* file) : file_(file) {}
    void Take(const char* bytes, uint32_t count) override {
        if (file_ != nullptr) fwrite(bytes, 1, count, file_);
    }

private:
    FILE* file_;
};

// Keeps a piece only when it fits whole in the room left.
class TextSink : public BodySink {
public:
    explicit TextSink(int32_t n) : room_(static_cast<int64_t>(n < 0 ? 0 : n) + 1) {}
    void Take(const char* bytes, uint32_t count) override {
        if (static_cast<int64_t>(count) >= room_) return;
        body_.append(bytes, count);
        room_ -= count;
    }
    const std::string& body() const { return body_; }

private:
    int64_t room_;
    std::string body_;
};

// Finds the end of the response header: '\n' counts one, '\r' keeps the count, anything else starts again;
// the header ends at the second counted '\n'.
class HeaderEndDetector {
public:
    // The offset in the block where the body starts, or -1 while the header goes on.
    int32_t Scan(const char* bytes, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n') {
                if (++newlines_ == 2) {
                    ended_ = true;
                    return i + 1;
                }
            } else if (bytes[i] != '\r') {
                newlines_ = 0;
            }
        }
        return -1;
    }
    bool ended() const { return ended_; }

private:
    int32_t newlines_ = 0;
    bool ended_ = false;
};

void LimitSilence(int32_t slot) {
    const int32_t timeout_ms = g_web_timeout_ms.load();
    timeval limit{};
    limit.tv_sec = timeout_ms / 1000;
    limit.tv_usec = (timeout_ms % 1000) * 1000;
    const int descriptor = SocketDescriptor(slot);
    Sockets().set_option(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    Sockets().set_option(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// Connects, sends the request and hands every body byte to sink. 1 when the server closed normally.
// The caller has made sure that host and path fit.
int32_t RunRequest(const BasicString& host, const BasicString& path, int32_t port, BodySink& sink) {
    const int32_t server_port = port == 0 ? 80 : port;
    NetInit();
    const NetAddress address = ResolveAddress(host, server_port);
    if (address.address == 0 && address.port == 0) {
        NetShutdown();
        return 0;
    }
    const int32_t slot = TcpConnect(host, server_port);
    if (slot < 0) {
        NetShutdown();
        return 0;
    }
    SetSocketBlocking(slot, 1);
    LimitSilence(slot);

    char buffer[1024];
    snprintf(buffer, sizeof(buffer), "GET %s HTTP/1.0\r\nHost:%s\r\nAccept: */*\r\nUser-Agent: Korvane\r\n\r\n",
             path.c_str(), host.c_str());
    const BasicString request(buffer);
    if (SocketSend(slot, request) != static_cast<int32_t>(request.length())) {
        SocketClose(slot);
        NetShutdown();
        return 0;
    }

    HeaderEndDetector header;
    BasicString block;
    int32_t result = 0;
    for (;;) {
        const int32_t count = SocketReceive(slot, block, kResponseBlock);
        if (count == 0) {
            result = 1;
            break;
        }
        if (count < 0) {
            // In blocking mode "nothing arrived" means the silence limit ran out.
            const int error = NetLastError();
            SocketClose(slot);
            NetShutdown();
            SetNetLastError(error);
            return 0;
        }
        if (header.ended()) {
            sink.Take(block.data(), static_cast<uint32_t>(count));
        } else {
            const int32_t body_start = header.Scan(block.data(), count);
            if (body_start >= 0 && body_start < count)
                sink.Take(block.data() + body_start, static_cast<uint32_t>(count - body_start));
        }
    }
    SocketClose(slot);
    NetShutdown();
    return result;
}

bool RequestFits(const BasicString& host, const BasicString& path) {
    return static_cast<int64_t>(host.length()) + path.length() <= kLongestWebHostAndPath;
}

// Not a socket error, but NetLastError is where a program looks for the reason.
void RefuseTooLong() { SetNetLastError(ENAMETOOLONG); }

}  // namespace

int32_t WebGetToFile(const BasicString& host, const BasicString& path, int32_t port, const BasicString& file) {
    if (!RequestFits(host, path)) {
        RefuseTooLong();
        return 0;
    }
    FILE* output = nullptr;
    if (!file.empty()) {
        if (strncmp(file.c_str(), "mem://", 6) == 0) return 0;
        remove(file.c_str());
        output = OpenRequestedFile(file, "wb");
        if (output == nullptr) {
            printf("can't write to file: %s\n", file.c_str());
            return 0;
        }
    }
    FileSink sink(output);
    const int32_t result = RunRequest(host, path, port, sink);
    if (output != nullptr) fclose(output);
    return result;
}

BasicString WebGetToText(const BasicString& host, const BasicString& path, int32_t port, int32_t n) {
    if (!RequestFits(host, path)) {
        RefuseTooLong();
        return BasicString();
    }
    TextSink sink(n);
    RunRequest(host, path, port, sink);
    // The text ends at the body's first zero byte.
    return BasicString(sink.body().c_str());
}

void SetWebRequestTimeout(int32_t milliseconds) { g_web_timeout_ms.store(milliseconds < 0 ? 0 : milliseconds); }
