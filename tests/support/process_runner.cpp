// Child processes for tests.
#include "support/process_runner.h"

#include <elf.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

// Tests are headless even when a test executable is started by hand outside ctest. Programs and children
// find the tests' own killall first, so that one test's start-up cannot kill another test's stand-in
// launcher (see tests/support/bin/killall).
const bool kTestEnvironment = [] {
    // The third argument 0 leaves a driver already in the environment alone, so a run can still
    // choose a real video or audio driver by setting these itself.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const char* path = getenv("PATH");
    // The tests' bin directory goes in front of the current PATH so its killall is found before
    // the system's; an unset PATH falls back to /usr/bin:/bin, and the 1 replaces the old value.
    const std::string bin = std::string(KORVANE_SOURCE_DIR) + "/tests/support/bin";
    setenv("PATH", (bin + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    return true;
}();

#ifdef KORVANE_TEST_EMULATOR
// A cross build's tests run under an emulator (qemu-user), which leaves exec to the kernel: an ARM program
// started from them would not run on the build machine. Programs of the target's machine are therefore
// started through the emulator (KORVANE_TEST_EMULATOR holds its command, words parted by '|'); programs of
// the build machine (the shell, sox) start as they are.
bool IsArmProgram(const std::string& path) {
    // The 32-bit ELF header is read even for 64-bit files: e_ident and e_machine sit at the same
    // offsets in both layouts, so a 64-bit program is still recognised as not ARM.
    Elf32_Ehdr header;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool read_whole = read(fd, &header, sizeof(header)) == static_cast<ssize_t>(sizeof(header));
    close(fd);
    // A file that cannot be opened, is shorter than the header or lacks the ELF magic counts as
    // not ARM and starts directly.
    return read_whole && memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_machine == EM_ARM;
}

std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) {
    if (argv.empty() || !IsArmProgram(argv[0])) return argv;
    std::vector<std::string> emulated;
    const std::string command = KORVANE_TEST_EMULATOR;
    // Splits the command at each '|'; for "a|b" it yields "a" (bar 1, start 2), then "b" (bar
    // clamped to 3, start 4 ends the loop). The <= keeps an empty word after a trailing bar.
    for (size_t start = 0; start <= command.size();) {
        const size_t bar = std::min(command.find('|', start), command.size());
        emulated.push_back(command.substr(start, bar - start));
        start = bar + 1;
    }
    // The program's own argv follows the emulator's words, so the emulator receives the program
    // path as its first argument.
    emulated.insert(emulated.end(), argv.begin(), argv.end());
    return emulated;
}
std::string EmulatorLine() {
    std::string line = KORVANE_TEST_EMULATOR;
    for (char& c : line)
        if (c == '|') c = ' ';
    return line;
}
#else
std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) { return argv; }
std::string EmulatorLine() { return ""; }
#endif

// Reads both pipes until they close or the deadline passes; kills the child at the deadline.
void Collect(pid_t child, int out_fd, int err_fd, int timeout_seconds, ProcessResult& result) {
    // The deadline is measured on the monotonic clock, so changes to the wall clock cannot shorten
    // or lengthen a child's time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    bool out_open = true, err_open = true, killed = false;
    char buffer[4096];
    while (out_open || err_open) {
        pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
        // The 100 ms poll timeout makes the loop come round to the deadline check even while the
        // child writes nothing.
        const int ready = poll(fds, 2, 100);
        // A poll interrupted by a signal just retries; any other poll failure stops reading, and
        // the child is still reaped below.
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            bool& open = i == 0 ? out_open : err_open;
            // POLLHUP and POLLERR also lead to a read, whose 0 or -1 result marks that pipe
            // closed; without them a hung-up pipe would never be dropped.
            if (!open || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
            if (n <= 0) {
                open = false;
            } else {
                (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(n));
            }
        }
        // The child is killed at most once; the loop keeps draining until both pipes close, so
        // output written before the kill is still kept.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            killed = true;
        }
    }
    close(out_fd);
    close(err_fd);
    int status = 0;
    // Retries waitpid when a signal interrupts it, so the child is always reaped and its status
    // read.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // When the child died from a signal, exit_status keeps its -1 and only signal is set.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// Forks with standard output and standard error going to pipes, runs in_child in the child (which must end
// the child), and collects what the child wrote and how it ended.
ProcessResult RunForked(const std::function<void()>& in_child, int timeout_seconds) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // Flushing before fork keeps text buffered in the parent from being copied into the child and
    // written twice.
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // The child's standard output and error now point into the pipes; all four original pipe
        // descriptors are then closed so only 1 and 2 hold the write ends.
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[1]);
        in_child();
        // Reached only when in_child returns without ending the process; _exit skips atexit
        // handlers and stdio flushing, and 125 marks this case.
        _exit(125);
    }
    // The parent drops its write ends so the reads in Collect see end-of-file once the child's
    // copies close.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result;
    Collect(child, out_pipe[0], err_pipe[0], timeout_seconds, result);
    return result;
}

}  // namespace

std::vector<std::string> TargetCommand(const std::vector<std::string>& argv) { return WithEmulator(argv); }

std::string TargetEmulator() { return EmulatorLine(); }

bool AddressSpaceLimitsApply() {
    // Probed once per process: the child caps its address space at 512 MiB and asks for 768 MiB,
    // which only fails where the cap is enforced.
    static const bool apply = [] {
        const ProcessResult probe = RunInChild([] {
            const rlimit limit = {512u << 20, 512u << 20};
            setrlimit(RLIMIT_AS, &limit);
            void* block = malloc(768u << 20);
            printf(block == nullptr ? "limited" : "unlimited");
            free(block);
        });
        return probe.output == "limited";
    }();
    return apply;
}

ProcessResult RunInChild(const std::function<void()>& body) {
    return RunForked(
        [&] {
            // Ending through exit runs the child's atexit handlers and reports status 0 when body
            // returns normally.
            body();
            fflush(stdout);
            fflush(stderr);
            exit(0);
        },
        60);
}

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const std::string& working_directory, int timeout_seconds) {
    return RunForked(
        [&] {
            // Standard input is replaced only when /dev/null opens; otherwise the child keeps the
            // inherited one.
            const int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0) dup2(null_fd, 0);
            // "A=b" sets A to b; "A=" and an entry without '=' both unset the name, taking the
            // whole entry as the name in the second case.
            for (const std::string& entry : environment) {
                const size_t equals = entry.find('=');
                const std::string name = entry.substr(0, equals);
                if (equals == std::string::npos || equals + 1 == entry.size()) {
                    unsetenv(name.c_str());
                } else {
                    setenv(name.c_str(), entry.c_str() + equals + 1, 1);
                }
            }
            // Status 126 tells a failed chdir apart from a failed exec (127).
            if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) _exit(126);
            const std::vector<std::string> started = WithEmulator(argv);
            std::vector<char*> args;
            // The char pointers borrow from started, which lives until execv replaces the process.
            for (const std::string& arg : started) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            // execv does no PATH search, so argv[0] must be a path to the program.
            execv(args[0], args.data());
            _exit(127);
        },
        timeout_seconds);
}

std::string TestProgramPath(const std::string& name) { return std::string(KORVANE_TEST_PROGRAM_DIR) + "/" + name; }

std::string LumoraPath() { return KORVANE_LUMORA_PATH; }

TemporaryDirectory::TemporaryDirectory() {
    const char* base = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base != nullptr && base[0] != 0 ? base : "/tmp") + "/korvane-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    // mkdtemp replaces the XXXXXX in the buffer in place, which is why a writable copy of the
    // pattern is used.
    if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    const std::string command = "rm -rf '" + path_ + "'";
    // A failed removal is only reported; destructors must not throw.
    if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path_.c_str());
}

void CopyFileTo(const std::string& from, const std::string& to) {
    WriteWholeFile(to, ReadWholeFile(from));
    struct stat info;
    // Only permission bits are copied, keeping the executable bits; if stat fails the new file
    // keeps the mode it was created with.
    if (stat(from.c_str(), &info) == 0) chmod(to.c_str(), info.st_mode & 07777);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A missing or unreadable file gives an empty string.
    return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    // trunc discards whatever the file held before.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    // A last line without a line end still counts, and a final newline adds no empty line:
    // "a\r\nb\n" gives {"a", "b"}.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
