// Allocations that fail end the program as runtime error 7 through the normal finish (end report, shutdown,
// launcher), never by an uncaught exception that aborts the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/process_runner.h"
#include "text/basic_string.h"
#include "text/text_commands.h"
#include "values_runtime_error.h"

namespace {

TEST(FailedAllocations, TextsTooLargeToHoldEndWithError7) {
    EXPECT_RUNTIME_ERROR(7, BasicString text; text.Reserve(0x7FFFFFF0u));
    EXPECT_RUNTIME_ERROR(7, BasicString text("abc"); text.Reserve(0xFFFFFFFFu, true));
    // A replacement that grows a 64 KiB text past 4 GiB.
    EXPECT_RUNTIME_ERROR(7, const BasicString text(std::string(65536, 'a').c_str());
                         const BasicString replacement(std::string(65537, 'b').c_str());
                         ReplaceText(text, BasicString("a"), replacement));
}

// Whole programs: the end report names error 7 and the line last announced (12 in module 3).
TEST(FailedAllocations, ProgramsEndWithError7ThroughTheFinish) {
    const std::string asan_options = std::string(getenv("ASAN_OPTIONS") != nullptr ? getenv("ASAN_OPTIONS") : "") +
                                     ":allocator_may_return_null=1:max_allocation_size_mb=10";
    TemporaryDirectory directory;
    std::vector<std::vector<std::string>> runs = {{"throw"}, {"text"}};
    // The saves run out of memory under the probe's address-space limit (or, with the address sanitizer, under
    // its allocation limit); qemu-user does not apply the former.
#if defined(__SANITIZE_ADDRESS__)
    const bool saves_can_fail = true;
#else
    const bool saves_can_fail = AddressSpaceLimitsApply();
#endif
    if (saves_can_fail) {
        runs.push_back({"save", directory.File("big.bmp")});
        runs.push_back({"save", directory.File("big.png")});
    }
    for (const std::vector<std::string>& arguments : runs) {
        std::vector<std::string> argv = {TestProgramPath("allocation_probe")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const ProcessResult result = RunProgram(argv, {"ASAN_OPTIONS=" + asan_options}, directory.path());
        EXPECT_EQ(result.exit_status, 0) << arguments[0] << result.output << result.errors;
        EXPECT_NE(result.output.find("-End On Line\n7.11.12.3."), std::string::npos)
            << arguments.back() << ": " << result.output << result.errors;
        EXPECT_EQ(result.output.find("returned"), std::string::npos) << arguments.back() << result.output;
    }
}

}  // namespace
