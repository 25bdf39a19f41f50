// The default system services: the real calls.
#include "frame/system_calls.h"

#include <SDL.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

int RunShell(const char* command) { return system(command); }

int ExecProgram(const char* file, const char* arg0) { return execl(file, arg0, static_cast<char*>(nullptr)); }

int ChangeDirectory(const char* path) { return chdir(path); }

void ExitProcess(int status) { exit(status); }

uint32_t ReadTicks() { return SDL_GetTicks(); }

volatile sig_atomic_t g_stop_requested = 0;

volatile sig_atomic_t g_stop_second = 0;    // CLOCK_MONOTONIC seconds when the request was noted
volatile sig_atomic_t g_stop_answered = 0;  // the runtime has seen the request and is ending the program

int MonotonicSecond() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int>(now.tv_sec);
}

// The first signal is only noted. A later one, when the runtime has still not seen the first after two clock
// seconds, finds a program that is not looking: the signal's default action ends it. One that comes at once is
// the same request delivered again (`timeout` signals the program and then its whole process group), and one
// that comes while the program is already finishing is left to the finish; both are only noted.
// (clock_gettime, signal and raise are safe inside a handler.)
void NoteStopRequest(int signal_number) {
    const int second = MonotonicSecond();
    if (g_stop_requested) {
        if (!g_stop_answered && second - g_stop_second >= 2) {
            signal(signal_number, SIG_DFL);
            raise(signal_number);
        }
        return;
    }
    g_stop_second = second;
    g_stop_requested = 1;
}

// A signal cuts a sleep short; the sleep goes on for the rest of its time unless the signal asked to stop.
void Sleep(uint32_t ms) {
    timespec duration;
    duration.tv_sec = ms / 1000;
    duration.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR && !g_stop_requested) {
    }
}

ssize_t ReadLink(const char* path, char* buffer, size_t size) { return readlink(path, buffer, size); }

const SystemCalls kDefaultCalls = {RunShell, ExecProgram, ChangeDirectory, ExitProcess, ReadTicks, Sleep, ReadLink};
SystemCalls g_calls = kDefaultCalls;

}  // namespace

SystemCalls& System() { return g_calls; }

void ResetSystemCalls() { g_calls = kDefaultCalls; }

void InstallStopSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = NoteStopRequest;
    sigemptyset(&action.sa_mask);
    // Reads restart; sleeps are cut short and look at the request themselves.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
    if (!g_stop_requested) return false;
    g_stop_answered = 1;
    return true;
}

void ClearStopRequest() {
    g_stop_requested = 0;
    g_stop_answered = 0;
}
