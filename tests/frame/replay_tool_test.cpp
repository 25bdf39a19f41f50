// korvane-replay from outside: a run against its own hashes matches; a reference that differs in one frame
// names that frame and gets both pictures of it; a run that cannot start says why.
#include <gtest/gtest.h>

#include <string>

#include "input/input_script.h"
#include "support/process_runner.h"

namespace {

struct ToolFolder {
    TemporaryDirectory folder;
    std::string tool = std::string(KORVANE_TOOLS_DIR) + "/korvane-replay";
    std::string game = folder.File("game");
    ToolFolder() { CopyFileTo(std::string(KORVANE_TOOLS_DIR) + "/example_moving_square", game); }
    ProcessResult Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The tool starts the game itself; in a cross build the game is the target's and needs the emulator.
        return RunProgram(argv, {"KORVANE_GPIO=", "TERM=", "KORVANE_GAME_RUNNER=" + TargetEmulator()},
                          folder.path(), 120);
    }
};

TEST(ReplayTool, MatchesItsOwnRunAndNamesTheFirstDifferingFrameWithBothPictures) {
    ToolFolder here;
    WriteWholeFile(here.folder.File("input.txt"),
                   std::string(kInputScriptHeader) + "\n10 00000040\n30 00001000\nend 40\n");
    const ProcessResult made = here.Run({"game", "input.txt", "--hashes", "reference.hashes"});
    ASSERT_EQ(made.exit_status, 0) << made.output << made.errors;
    EXPECT_EQ(SplitLines(ReadWholeFile(here.folder.File("reference.hashes"))).size(), 40u);

    const ProcessResult same = here.Run({"game", "input.txt", "--reference", "reference.hashes"});
    EXPECT_EQ(same.exit_status, 0) << same.output << same.errors;
    EXPECT_NE(same.output.find("frames match: 40 frames\n"), std::string::npos) << same.output;

    // The reference as another build would have made it: frame 31 showed something else.
    std::vector<std::string> lines = SplitLines(ReadWholeFile(here.folder.File("reference.hashes")));
    const std::string ours = lines[30];
    lines[30] = "31 0123456789abcdef";
    std::string changed;
    for (const std::string& line : lines) changed += line + "\n";
    WriteWholeFile(here.folder.File("changed.hashes"), changed);
    const ProcessResult differs = here.Run({"game", "input.txt", "--reference", "changed.hashes",
                                            "--reference-game", "game", "--pictures", "pictures"});
    EXPECT_EQ(differs.exit_status, 1) << differs.output << differs.errors;
    EXPECT_NE(differs.output.find("first differing frame: 31\n  reference: 31 0123456789abcdef\n  this run:  " + ours +
                                  "\n"),
              std::string::npos)
        << differs.output;
    for (const char* picture : {"pictures/actual-31.png", "pictures/reference-31.png"}) {
        const std::string bytes = ReadWholeFile(here.folder.File(picture));
        EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << picture;
    }

    // A reference that is one frame shorter differs at the frame it lacks.
    lines.pop_back();
    lines[30] = ours;
    std::string shorter;
    for (const std::string& line : lines) shorter += line + "\n";
    WriteWholeFile(here.folder.File("shorter.hashes"), shorter);
    const ProcessResult longer = here.Run({"game", "input.txt", "--reference", "shorter.hashes"});
    EXPECT_EQ(longer.exit_status, 1);
    EXPECT_NE(longer.output.find("first differing frame: 40\n  reference: ended after 39 frames\n"), std::string::npos)
        << longer.output;
}

TEST(ReplayTool, ARunThatCannotStartSaysWhy) {
    ToolFolder here;
    WriteWholeFile(here.folder.File("input.txt"), std::string(kInputScriptHeader) + "\n10 0000\n");
    const ProcessResult result = here.Run({"game", "input.txt"});
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.output.find("did not end normally: it ended with status 1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("line 2: the button word must be 8 hexadecimal digits"), std::string::npos)
        << result.output;
    EXPECT_EQ(here.Run({"game"}).exit_status, 3);
}

}  // namespace
