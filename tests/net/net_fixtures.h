// Helpers of the network tests: free loopback ports, Python peers started as processes, raw wire-format
// clients, and session peer programs run side by side. Every wait here has a time limit.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/session_wire.h"
#include "support/process_runner.h"

// A port that nothing listens on right now (the system's choice for port 0, given back at once).
inline int FreeLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// Waits until check() holds or timeout_ms passes; the last answer of check().
inline bool WaitUntil(const std::function<bool()>& check, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return check();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// tests/net/peers.py in one of its modes, killed when the object goes.
class PythonPeer {
public:
    explicit PythonPeer(const std::vector<std::string>& arguments) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> argv = {"/usr/bin/env", "python3",
                                         std::string(KORVANE_SOURCE_DIR) + "/tests/net/peers.py"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (std::string& arg : argv) args.push_back(&arg[0]);
        args.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execv(args[0], args.data());
            _exit(127);
        }
        close(out[1]);
        // The first line is "port N"; wait at most 10 s for it.
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{out[0], POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            char c;
            if (read(out[0], &c, 1) != 1) break;
            line.push_back(c);
        }
        close(out[0]);
        if (line.compare(0, 5, "port ") == 0) port_ = atoi(line.c_str() + 5);
    }
    ~PythonPeer() { Stop(); }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    int port() const { return port_; }
    // Waits up to timeout_ms for the peer to end by itself; true when it did.
    bool WaitForEnd(int timeout_ms) {
        const bool ended = WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, timeout_ms);
        if (ended) pid_ = -1;
        return ended;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

// A client speaking the session's wire format by hand (blocking socket, 5 s time-outs).
class WireClient {
public:
    explicit WireClient(int port) {
        descriptor_ = socket(AF_INET, SOCK_STREAM, 0);
        timeval limit{5, 0};
        setsockopt(descriptor_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        setsockopt(descriptor_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = connect(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~WireClient() { Close(); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool connected() const { return connected_; }
    int descriptor() const { return descriptor_; }
    void Close() {
        if (descriptor_ >= 0) close(descriptor_);
        descriptor_ = -1;
    }
    bool SendBytes(const std::string& bytes) {
        return send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool Send(uint8_t type, uint16_t target, uint16_t sender, const std::string& payload = "") {
        std::string bytes;
        AppendWireMessage(bytes, type, target, sender, payload.data(), static_cast<uint32_t>(payload.size()));
        return SendBytes(bytes);
    }
    // Announces a player and waits for its id (0 when none came).
    uint16_t Announce(const char* name, bool is_query = false) {
        PlayerRecord record;
        record.id = kIdPending;
        record.is_query = is_query ? 1 : 0;
        SetPlayerName(record, name);
        uint8_t bytes[kPlayerRecordSize];
        EncodePlayerRecord(record, bytes);
        Send(kAnnouncePlayer, 0, 0, std::string(reinterpret_cast<char*>(bytes), kPlayerRecordSize));
        SessionMessage answer;
        while (Receive(answer))
            if (answer.type == kAssignId) return answer.target;
        return 0;
    }
    // The next whole message; false after 5 s or when the host closed.
    bool Receive(SessionMessage& message) {
        uint8_t header[8];
        if (!ReadExactly(header, 8)) return false;
        message.type = header[0];
        message.length = static_cast<uint16_t>(header[1] | (header[2] << 8));
        message.target = static_cast<uint16_t>(header[3] | (header[4] << 8));
        message.sender = static_cast<uint16_t>(header[5] | (header[6] << 8));
        if (message.length > kLongestPayload) return false;
        message.payload[0] = header[7];
        if (message.length > 0 && !ReadExactly(message.payload + 1, message.length)) return false;
        message.payload[message.length] = 0;
        return true;
    }
    // True when the host closed the connection within timeout_ms (whatever it sent before is skipped); 0 looks
    // once without waiting.
    bool ClosedByHost(int timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        char block[4096];
        do {
            pollfd wait{descriptor_, POLLIN, 0};
            if (poll(&wait, 1, timeout_ms > 0 ? 50 : 0) <= 0) continue;
            const ssize_t count = recv(descriptor_, block, sizeof(block), 0);
            if (count == 0 || (count < 0 && errno == ECONNRESET)) return true;
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

private:
    bool ReadExactly(uint8_t* into, size_t count) {
        size_t have = 0;
        while (have < count) {
            const ssize_t got = recv(descriptor_, into + have, count - have, 0);
            if (got <= 0) return false;
            have += static_cast<size_t>(got);
        }
        return true;
    }

    int descriptor_ = -1;
    bool connected_ = false;
};

// Runs the session peer program once per script, all at the same time; the results in the same order.
inline std::vector<ProcessResult> RunSessionPeers(const std::vector<std::string>& scripts, int timeout_seconds = 60) {
    std::vector<ProcessResult> results(scripts.size());
    std::vector<std::thread> runners;
    for (size_t i = 0; i < scripts.size(); ++i) {
        runners.emplace_back([&results, &scripts, i, timeout_seconds] {
            results[i] = RunProgram({TestProgramPath("net_session_peer")}, {"NET_PEER_SCRIPT=" + scripts[i]}, "",
                                    timeout_seconds);
        });
    }
    for (std::thread& runner : runners) runner.join();
    return results;
}
