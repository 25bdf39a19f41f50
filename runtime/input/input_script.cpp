// Reading and writing input scripts.
#include "input/input_script.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// The first line of every script must equal this exactly, after a trailing carriage return is
// dropped; the recorder writes it before any step.
const char kInputScriptHeader[] = "korvane-input 1";

namespace {

// A default step (frame 0, word 0, pointer at (0, 0), no pointer buttons), returned by reference
// before a script's first step, so it lives for the whole program.
const InputStep kNothingHeld;

// Frame numbers stay far below the range where a double (the clock) or a 64-bit count could suffer.
constexpr int64_t kLargestFrame = 1000000000000LL;

// Splits on runs of whitespace, so no field is ever empty; a blank or all-space line gives none.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

// A line quoted in a message: at most 60 bytes, anything unprintable as '?'.
std::string Quoted(const std::string& line) {
    // Example: a 70-byte line shows its first 60 bytes followed by "...".
    std::string shown;
    for (size_t i = 0; i < line.size() && i < 60; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        shown += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    if (line.size() > 60) shown += "...";
    return "\"" + shown + "\"";
}

// Accepts only an optional leading '-' and then digits, so '+', spaces and a lone "-" fail before
// strtoll sees them. Nineteen digits can still overflow a long long, and errno catches that. The
// range is inclusive, and `value` is left alone on failure.
bool WholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const size_t first_digit = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (text.size() <= first_digit || text.size() > 19) return false;
    for (size_t i = first_digit; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// Most significant digit first, in either case: "00000100" gives 0x100, bit 8. A bad digit returns
// false with `word` partly filled.
bool ButtonWord(const std::string& text, uint32_t& word) {
    if (text.size() != 8) return false;
    word = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        word = (word << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

std::string LineError(size_t number, const std::string& what) { return "line " + std::to_string(number) + ": " + what; }

}  // namespace

// `script` is reset first. On failure it keeps the steps read so far, so callers must use it only
// after a true result.
bool ParseInputScript(const std::string& text, InputScript& script, std::string& error) {
    script = InputScript();
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    bool ended = false;  // an "end" or "hold" line was read
    // "hold" sets `ended` but not `has_end`, so a held script keeps `last_frame` 0 unless steps
    // set it below; it is never used while holding.
    bool has_end = false;
    size_t ending_line = 0;
    InputStep previous;
    while (std::getline(in, line)) {
        ++number;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != kInputScriptHeader) {
                error = LineError(number, "not an input script: the first line must be \"" +
                                              std::string(kInputScriptHeader) + "\", not " + Quoted(line));
                return false;
            }
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        // Because Fields drops leading whitespace, indented comment lines are skipped too.
        if (fields.empty() || fields[0][0] == '#') continue;
        if (ended) {
            error = LineError(number, Quoted(line) + " follows the last line, \"" +
                                          (script.hold ? std::string("hold") : "end") + "\" on line " +
                                          std::to_string(ending_line));
            return false;
        }
        if (fields[0] == "hold" && fields.size() == 1) {
            script.hold = true;
            ended = true;
            ending_line = number;
            continue;
        }
        if (fields[0] == "end") {
            int64_t last = 0;
            if (fields.size() != 2 || !WholeNumber(fields[1], 0, kLargestFrame, last)) {
                error = LineError(number, "expected \"end\" and a frame number, not " + Quoted(line));
                return false;
            }
            // "end" may equal the last step's frame; with no steps, any frame from 0 is accepted.
            if (!script.steps.empty() && last < script.steps.back().frame) {
                error = LineError(number, "the run cannot end at frame " + std::to_string(last) +
                                              ", before the step for frame " +
                                              std::to_string(script.steps.back().frame));
                return false;
            }
            script.last_frame = last;
            has_end = true;
            ended = true;
            ending_line = number;
            continue;
        }
        if (fields.size() != 2 && fields.size() != 5) {
            error = LineError(number, "expected \"frame word\" or \"frame word x y buttons\", not " + Quoted(line));
            return false;
        }
        // The step starts as a copy of the one before. A two-field line therefore keeps the
        // previous pointer, and only the frame and word are replaced.
        InputStep step = previous;
        if (!WholeNumber(fields[0], 1, kLargestFrame, step.frame)) {
            error = LineError(number, "the frame number must be a whole number from 1, not " + Quoted(fields[0]));
            return false;
        }
        if (!ButtonWord(fields[1], step.word)) {
            error = LineError(number, "the button word must be 8 hexadecimal digits, not " + Quoted(fields[1]));
            return false;
        }
        if (fields.size() == 5) {
            int64_t x = 0, y = 0, buttons = 0;
            if (!WholeNumber(fields[2], INT32_MIN, INT32_MAX, x) || !WholeNumber(fields[3], INT32_MIN, INT32_MAX, y) ||
                !WholeNumber(fields[4], 0, 255, buttons)) {
                error = LineError(number, "the pointer must be x, y and a button mask from 0 to 255, not " +
                                              Quoted(fields[2] + " " + fields[3] + " " + fields[4]));
                return false;
            }
            step.pointer_x = static_cast<int32_t>(x);
            step.pointer_y = static_cast<int32_t>(y);
            step.pointer_buttons = static_cast<uint8_t>(buttons);
        }
        // Frames must strictly rise, so a repeated frame is rejected: 30 followed by 30 fails
        // here.
        if (!script.steps.empty() && step.frame <= script.steps.back().frame) {
            error = LineError(number, "frame " + std::to_string(step.frame) + " comes after frame " +
                                          std::to_string(script.steps.back().frame) +
                                          ": steps must be in rising frame order, one per frame");
            return false;
        }
        script.steps.push_back(step);
        previous = step;
    }
    // Only an entirely empty text reaches this. A header alone fails below with "no steps".
    if (number == 0) {
        error = LineError(1, "the file is empty; an input script starts with \"" + std::string(kInputScriptHeader) +
                                 "\"");
        return false;
    }
    if (!has_end && !script.hold) {
        if (script.steps.empty()) {
            error = LineError(number, "the script has no steps and no \"end\" or \"hold\" line");
            return false;
        }
        // Without "end" or "hold", the run ends at the last step: steps at 30 and 31 give
        // `last_frame` 31.
        script.last_frame = script.steps.back().frame;
    }
    return true;
}

const InputStep& StepForFrame(const InputScript& script, int64_t frame, size_t& hint) {
    const std::vector<InputStep>& steps = script.steps;
    // The hint is reset when it is past the end or already beyond the asked frame, so asking for
    // an earlier frame rescans from the start. The search then walks forward. Example: with steps
    // at 30 and 31, frame 10 gives the nothing-held step, and frame 35 gives step 31 with hint 1.
    if (hint >= steps.size() || steps[hint].frame > frame) hint = 0;
    if (steps.empty() || steps[0].frame > frame) return kNothingHeld;
    while (hint + 1 < steps.size() && steps[hint + 1].frame <= frame) ++hint;
    return steps[hint];
}

// Always writes all five fields, with the word as 8 uppercase hexadecimal digits, so every line
// reads back through the five-field branch of ParseInputScript.
std::string FormatInputStep(const InputStep& step) {
    char line[96];
    snprintf(line, sizeof(line), "%" PRId64 " %08" PRIX32 " %" PRId32 " %" PRId32 " %u", step.frame, step.word,
             step.pointer_x, step.pointer_y, static_cast<unsigned>(step.pointer_buttons));
    return line;
}
