// Settings, end state and the end requests.
#include "frame/program.h"

#include <cstdio>

#include "frame/system_calls.h"

StartupSettings g_startup_settings;
EndState g_end_state;

namespace {

bool g_default_finish_under_way = false;

// The end before start-up has installed the real finish: nothing to shut down and no launcher to start.
void FinishWithoutRuntime() {
    if (g_default_finish_under_way) return;
    g_default_finish_under_way = true;
    fflush(stdout);
    System().exit_process(0);
}

FinishHandler g_finish_handler = FinishWithoutRuntime;

}  // namespace

void InstallFinishHandler(FinishHandler handler) {
    g_finish_handler = handler != nullptr ? handler : FinishWithoutRuntime;
}

void RequestFinish() { g_finish_handler(); }

void SetEndReason(float code) {
    g_end_state.end_reason = code;
    g_end_state.end_line = g_end_state.current_line;
}

void SetSourcePosition(int32_t module, int32_t line) {
    g_end_state.current_module = static_cast<float>(module);
    g_end_state.current_line = static_cast<float>(line);
}

void EndProgram() {
    SetEndReason(0);
    RequestFinish();
}

void RaiseRuntimeError(int32_t code) {
    SetEndReason(static_cast<float>(code));
    RequestFinish();
}
