// Network sessions on loopback, each beside a plain TCP exchange of the same bytes in the same run:
//   - texts from this process through a host in another process and back (throughput, in batches of 64);
//   - the round trip of a PlayerCount query;
//   - an idle hosted session's CPU use;
//   - 127 wire-format clients of our own (with the host's own connection, the table's 128) each sending a
//     text every 16 ms to the host's player: the host's CPU use and the delivery latency.
// The host runs in a forked child; the programs on both sides poll their queues every 50 µs, as a game
// polls once per frame (only much more often); under the 127 clients the host's program polls once a
// millisecond, which is part of the latency measured.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "net/net_session.h"
#include "net/session_wire.h"
#include "net/sockets.h"

namespace {

constexpr uint32_t kPollPauseUs = 50;

int FreePort() {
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

uint64_t NowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

double CpuSecondsOfThisProcess() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int ConnectLoopback(int port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            const int on = 1;
            setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            return descriptor;
        }
        usleep(10000);
    }
    close(descriptor);
    return -1;
}

bool ReadExactly(int descriptor, char* into, size_t count) {
    size_t have = 0;
    while (have < count) {
        const ssize_t got = recv(descriptor, into + have, count - have, 0);
        if (got <= 0) return false;
        have += static_cast<size_t>(got);
    }
    return true;
}

// The other process: a session host whose player 101 does what the mode says, and a plain TCP echo server
// for the baselines. It ends when the parent closes the stop pipe; a report goes back on the report pipe.
enum class HostMode { kEcho, kIdle, kLoad };

struct HostProcess {
    pid_t pid = -1;
    int session_port = 0;
    int echo_port = 0;
    int stop_fd = -1;    // closing it ends the host
    int report_fd = -1;  // the host's report: one line of text
};

void RunPlainEcho(int listener) {
    const int connection = accept(listener, nullptr, nullptr);
    const int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    char block[4096];
    for (;;) {
        const ssize_t count = recv(connection, block, sizeof(block), 0);
        if (count <= 0) break;
        if (send(connection, block, static_cast<size_t>(count), MSG_NOSIGNAL) != count) break;
    }
    close(connection);
}

void HostMain(HostMode mode, int session_port, int echo_port, int stop_fd, int report_fd) {
    CreateNetSession();
    if (HostSession(session_port) != 1 || CreatePlayer(BasicString("host")) != 101) _exit(1);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(echo_port));
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener, 4);
    std::thread echo;
    if (mode == HostMode::kEcho) echo = std::thread(RunPlainEcho, listener);
    if (write(report_fd, "R", 1) != 1) _exit(1);

    std::vector<uint32_t> latencies;
    const double cpu_start = CpuSecondsOfThisProcess();
    const uint64_t wall_start = NowUs();
    for (;;) {
        pollfd stop{stop_fd, POLLIN, 0};
        if (mode == HostMode::kIdle) {
            if (poll(&stop, 1, 100) != 0) break;
            continue;
        }
        if (poll(&stop, 1, 0) != 0) break;
        bool any = false;
        for (BasicString text = ReceiveText(101); !text.empty(); text = ReceiveText(101)) {
            any = true;
            if (mode == HostMode::kEcho) {
                SendText(101, LastSender(), text);
            } else {
                latencies.push_back(static_cast<uint32_t>(NowUs() - strtoull(text.c_str(), nullptr, 10)));
            }
        }
        // Under load the program looks once a millisecond, so its own polling hardly counts in the host's CPU.
        if (!any) usleep(mode == HostMode::kLoad ? 1000 : kPollPauseUs);
    }
    const double cpu = CpuSecondsOfThisProcess() - cpu_start;
    const double wall = (NowUs() - wall_start) / 1e6;
    std::sort(latencies.begin(), latencies.end());
    const uint32_t median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    const uint32_t p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
    char report[256];
    const int length = snprintf(report, sizeof(report), "%f %u %u %zu\n", 100.0 * cpu / wall, median, p99,
                                latencies.size());
    if (write(report_fd, report, static_cast<size_t>(length)) != length) _exit(1);
    _exit(0);
}

HostProcess StartHost(HostMode mode) {
    HostProcess host;
    host.session_port = FreePort();
    host.echo_port = FreePort();
    int stop[2], report[2];
    if (pipe(stop) != 0 || pipe(report) != 0) return host;
    host.pid = fork();
    if (host.pid == 0) {
        close(stop[1]);
        close(report[0]);
        HostMain(mode, host.session_port, host.echo_port, stop[0], report[1]);
    }
    close(stop[0]);
    close(report[1]);
    host.stop_fd = stop[1];
    host.report_fd = report[0];
    char ready = 0;
    if (read(host.report_fd, &ready, 1) != 1 || ready != 'R') host.pid = -1;
    return host;
}

// Stops the host and gives its report line.
std::string StopHost(HostProcess& host) {
    close(host.stop_fd);
    std::string report;
    char block[256];
    ssize_t count;
    while ((count = read(host.report_fd, block, sizeof(block))) > 0) report.append(block, static_cast<size_t>(count));
    close(host.report_fd);
    waitpid(host.pid, nullptr, 0);
    return report;
}

// Waits for the next text of a local player, polling as a program does.
BasicString AwaitText(int32_t id) {
    for (int waited = 0; waited < 100000; ++waited) {
        BasicString text = ReceiveText(id);
        if (!text.empty()) return text;
        usleep(kPollPauseUs);
    }
    return BasicString();
}

constexpr int kBatch = 64;

void BM_SessionTextsThereAndBack(benchmark::State& state) {
    HostProcess host = StartHost(HostMode::kEcho);
    CreateNetSession();
    if (host.pid < 0 || JoinSession(BasicString("127.0.0.1"), host.session_port) != 1) {
        state.SkipWithError("no session");
        return;
    }
    const int32_t me = CreatePlayer(BasicString("bench"));
    const BasicString text("hello");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) SendText(me, 101, text);
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(AwaitText(me).c_str());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    ReleaseNetSession();
    StopHost(host);
}
BENCHMARK(BM_SessionTextsThereAndBack)->UseRealTime()->Unit(benchmark::kMillisecond);

// Baseline: the same 13 wire bytes per text through a plain TCP echo in the host process.
void BM_BaselinePlainTcpEchoOfTheSameBytes(benchmark::State& state) {
    HostProcess host = StartHost(HostMode::kEcho);
    const int descriptor = ConnectLoopback(host.echo_port);
    std::string message;
    AppendWireMessage(message, kTextMessage, 101, 103, "hello", 5);
    std::string batch;
    for (int i = 0; i < kBatch; ++i) batch += message;
    std::vector<char> back(batch.size());
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) send(descriptor, message.data(), message.size(), MSG_NOSIGNAL);
        ReadExactly(descriptor, back.data(), back.size());
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    close(descriptor);
    StopHost(host);
}
BENCHMARK(BM_BaselinePlainTcpEchoOfTheSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlayerCountRoundTrip(benchmark::State& state) {
    HostProcess host = StartHost(HostMode::kEcho);
    CreateNetSession();
    if (host.pid < 0 || JoinSession(BasicString("127.0.0.1"), host.session_port) != 1) {
        state.SkipWithError("no session");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(PlayerCount());
    ReleaseNetSession();
    StopHost(host);
}
BENCHMARK(BM_PlayerCountRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Baseline: one 8-byte request and its 10-byte answer's worth of bytes, echoed.
void BM_BaselinePlainTcpRoundTrip(benchmark::State& state) {
    HostProcess host = StartHost(HostMode::kEcho);
    const int descriptor = ConnectLoopback(host.echo_port);
    std::string request;
    AppendWireMessage(request, kCountQuery, 0, 102, nullptr, 0);
    char back[8];
    for (auto _ : state) {
        send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
        ReadExactly(descriptor, back, sizeof(back));
    }
    close(descriptor);
    StopHost(host);
}
BENCHMARK(BM_BaselinePlainTcpRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// An idle host (the session thread and a program that checks a pipe ten times a second) for two seconds.
void BM_IdleHostedSessionCpu(benchmark::State& state) {
    double cpu_percent = 0;
    for (auto _ : state) {
        HostProcess host = StartHost(HostMode::kIdle);
        usleep(2000000);
        cpu_percent = atof(StopHost(host).c_str());
    }
    state.counters["host_cpu_percent"] = cpu_percent;
}
BENCHMARK(BM_IdleHostedSessionCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// 127 clients speaking the wire format, each sending its send time as a text to player 101 every 16 ms, for
// three seconds.
void BM_HostUnder127ClientsEvery16ms(benchmark::State& state) {
    constexpr int kClients = 127;
    double cpu_percent = 0, median_us = 0, p99_us = 0, delivered = 0;
    for (auto _ : state) {
        HostProcess host = StartHost(HostMode::kLoad);
        std::vector<int> clients;
        std::vector<uint16_t> ids;
        for (int i = 0; i < kClients; ++i) {
            const int descriptor = ConnectLoopback(host.session_port);
            PlayerRecord record;
            record.id = kIdPending;
            SetPlayerName(record, "load");
            uint8_t bytes[kPlayerRecordSize];
            EncodePlayerRecord(record, bytes);
            std::string announcement;
            AppendWireMessage(announcement, kAnnouncePlayer, 0, 0, bytes, kPlayerRecordSize);
            send(descriptor, announcement.data(), announcement.size(), MSG_NOSIGNAL);
            char answer[8];
            ReadExactly(descriptor, answer, sizeof(answer));
            clients.push_back(descriptor);
            ids.push_back(static_cast<uint16_t>(static_cast<uint8_t>(answer[3]) | (static_cast<uint8_t>(answer[4]) << 8)));
        }
        const uint64_t end = NowUs() + 3000000;
        uint64_t next = NowUs();
        while (NowUs() < end) {
            // Spread over the 16 ms: client i sends at its own offset in each period.
            for (int i = 0; i < kClients; ++i) {
                const uint64_t due = next + static_cast<uint64_t>(i) * 16000 / kClients;
                const uint64_t now = NowUs();
                if (due > now) usleep(static_cast<useconds_t>(due - now));
                const std::string stamp = std::to_string(NowUs());
                std::string text;
                AppendWireMessage(text, kTextMessage, 101, ids[i], stamp.data(), static_cast<uint32_t>(stamp.size()));
                send(clients[i], text.data(), text.size(), MSG_NOSIGNAL);
            }
            next += 16000;
        }
        usleep(100000);
        const std::string report = StopHost(host);
        sscanf(report.c_str(), "%lf %lf %lf %lf", &cpu_percent, &median_us, &p99_us, &delivered);
        for (int descriptor : clients) close(descriptor);
    }
    state.counters["host_cpu_percent"] = cpu_percent;
    state.counters["latency_median_us"] = median_us;
    state.counters["latency_p99_us"] = p99_us;
    state.counters["texts_delivered"] = delivered;
}
BENCHMARK(BM_HostUnder127ClientsEvery16ms)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
