// Fuzzes the input script reader: whatever the bytes, reading either fails with a message naming a line or
// gives steps in rising frame order that read back the same once written out again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    InputScript script;
    std::string error;
    if (!ParseInputScript(text, script, error)) {
        if (error.compare(0, 5, "line ") != 0) abort();
        return 0;
    }
    std::string written = std::string(kInputScriptHeader) + "\n";
    for (size_t i = 0; i < script.steps.size(); ++i) {
        if (i > 0 && script.steps[i].frame <= script.steps[i - 1].frame) abort();
        written += FormatInputStep(script.steps[i]) + "\n";
    }
    if (!script.hold && !script.steps.empty() && script.last_frame < script.steps.back().frame) abort();
    written += script.hold ? std::string("hold\n") : "end " + std::to_string(script.last_frame) + "\n";
    InputScript again;
    if (!ParseInputScript(written, again, error)) abort();
    if (again.steps.size() != script.steps.size() || again.hold != script.hold) abort();
    for (size_t i = 0; i < script.steps.size(); ++i)
        if (FormatInputStep(again.steps[i]) != FormatInputStep(script.steps[i])) abort();
    return 0;
}
