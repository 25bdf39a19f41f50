// The process, clock and directory services the frame uses, behind one replaceable table.
//
// Start-up, the finish and the pacing reach the operating system only through these entries, so tests can
// watch a launcher attempt or drive the clock without starting a program or waiting for real time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct SystemCalls {
    int (*run_shell)(const char* command);                   // system()
    int (*exec_program)(const char* file, const char* arg0);  // execl(file, arg0, NULL); returns only on failure
    int (*change_directory)(const char* path);                // chdir()
    void (*exit_process)(int status);                         // exit()
    uint32_t (*read_ticks)();                                 // SDL_GetTicks()
    void (*sleep_ms)(uint32_t ms);                            // nanosleep()
    ssize_t (*read_link)(const char* path, char* buffer, size_t size);  // readlink()
};

// The table in use; tests may replace entries and put the defaults back with ResetSystemCalls.
SystemCalls& System();
void ResetSystemCalls();

// Ctrl-C and SIGTERM (as `timeout` sends) ask the program to stop. The runtime's own handler only notes the
// request; the runtime's next look at the buttons or the window events ends the program normally, through the
// finish. (SDL 1.2's own handler takes the event queue's lock inside the signal, and a process signalled while
// it polled events could hang on that lock for good.) A second signal a second or more later, when the
// program has not looked, ends the process the default way.
void InstallStopSignalHandlers();
// True once a stop was asked for. The caller ends the program: from then on further signals are left to the
// finish under way.
bool StopRequested();
// Forgets a request (for tests).
void ClearStopRequest();
