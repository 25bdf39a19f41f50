// Whole runs with a fixed clock, a fixed seed, a replayed input and frame hashes: the example game recorded
// once and replayed three times shows the same frames each time (also with the other core busy); the screen
// light replayed with a press on frame 30 ends on that frame every time; a faulty replay file stops the start
// with a message naming its line; the seed and the fixed clock make numbers and timers repeat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "input/input_script.h"
#include "support/process_runner.h"

namespace {

std::vector<std::string> Deterministic(const std::vector<std::string>& more) {
    std::vector<std::string> environment = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "TERM=",
                                            "KORVANE_GPIO=", "KORVANE_FIXED_CLOCK=1", "KORVANE_SEED=7",
                                            "KORVANE_REPLAY=", "KORVANE_RECORD=", "KORVANE_FRAME_HASHES=",
                                            "KORVANE_SNAPSHOT=", "KORVANE_SNAPSHOT_FRAMES="};
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

// A program copied into a folder of its own, run there.
struct GameCopy {
    TemporaryDirectory folder;
    std::string program;
    explicit GameCopy(const std::string& built) : program(folder.File("game")) { CopyFileTo(built, program); }
    ProcessResult Run(const std::vector<std::string>& more) {
        return RunProgram({program}, Deterministic(more), folder.path(), 120);
    }
};

InputScript Parsed(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, script, error)) << error << "\n" << text;
    return script;
}

TEST(DeterministicRun, TheExampleGameRecordedOnceAndReplayedThreeTimesShowsTheSameFrames) {
    GameCopy game(std::string(KORVANE_TOOLS_DIR) + "/example_moving_square");
    // Right, then down with Z (the square turns red), then up-left, then nothing, for 80 frames.
    const std::string script = std::string(kInputScriptHeader) +
                               "\n5 00000040\n20 00000000\n25 00001010\n40 00000005\n60 00000000\nend 80\n";
    WriteWholeFile(game.folder.File("script.txt"), script);

    // The recording is made by a run that replays the script, as a person's play would be made under a window.
    const ProcessResult recorded =
        game.Run({"KORVANE_REPLAY=" + game.folder.File("script.txt"), "KORVANE_RECORD=" + game.folder.File("rec.txt"),
                  "KORVANE_FRAME_HASHES=" + game.folder.File("recorded.hashes")});
    ASSERT_EQ(recorded.exit_status, 0) << recorded.output << recorded.errors;
    const InputScript expected = Parsed(script);
    const InputScript recording = Parsed(ReadWholeFile(game.folder.File("rec.txt")));
    ASSERT_EQ(recording.steps.size(), expected.steps.size()) << ReadWholeFile(game.folder.File("rec.txt"));
    for (size_t i = 0; i < expected.steps.size(); ++i) {
        EXPECT_EQ(recording.steps[i].frame, expected.steps[i].frame) << i;
        EXPECT_EQ(recording.steps[i].word, expected.steps[i].word) << i;
    }
    EXPECT_EQ(recording.last_frame, 80);
    const std::string reference = ReadWholeFile(game.folder.File("recorded.hashes"));

    // The other core is kept busy while the recording is replayed.
    std::atomic<bool> busy(true);
    std::thread load([&] {
        volatile uint64_t spin = 0;
        while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
    });
    std::vector<std::string> runs;
    for (int run = 0; run < 3; ++run) {
        const std::string hashes = game.folder.File("replay" + std::to_string(run) + ".hashes");
        const ProcessResult replayed =
            game.Run({"KORVANE_REPLAY=" + game.folder.File("rec.txt"), "KORVANE_FRAME_HASHES=" + hashes});
        EXPECT_EQ(replayed.exit_status, 0) << replayed.output << replayed.errors;
        runs.push_back(ReadWholeFile(hashes));
    }
    busy = false;
    load.join();

    for (const std::string& run : runs) EXPECT_EQ(run, reference);
    // One line per frame, 1 to 80, and the square visibly moved and changed colour.
    const std::vector<std::string> lines = SplitLines(reference);
    ASSERT_EQ(lines.size(), 80u);
    std::set<std::string> distinct;
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), std::to_string(i + 1).size() + 17) << lines[i];
        EXPECT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i + 1));
        distinct.insert(lines[i].substr(lines[i].find(' ') + 1));
    }
    EXPECT_GE(distinct.size(), 45u);  // the square moves in 50 of the 80 frames
}

TEST(DeterministicRun, TheScreenLightReplayedWithAPressOnFrame30EndsOnThatFrameEveryTime) {
    GameCopy lumora(LumoraPath());
    const std::string picture = LumoraPath().substr(0, LumoraPath().rfind('/')) + "/white_background.bmp";
    if (access(picture.c_str(), R_OK) == 0) CopyFileTo(picture, lumora.folder.File("white_background.bmp"));
    WriteWholeFile(lumora.folder.File("press.txt"), std::string(kInputScriptHeader) + "\n30 00000100\nhold\n");
    std::string first_hashes;
    for (int run = 0; run < 3; ++run) {
        const std::string recording = lumora.folder.File("rec" + std::to_string(run) + ".txt");
        const std::string hashes = lumora.folder.File("run" + std::to_string(run) + ".hashes");
        const ProcessResult result = lumora.Run({"KORVANE_REPLAY=" + lumora.folder.File("press.txt"),
                                                 "KORVANE_RECORD=" + recording, "KORVANE_FRAME_HASHES=" + hashes});
        EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
        // The screen light presents six frames, then asks for keys without presenting: the press arrives in
        // the idle frame 30 and the run ends in it.
        EXPECT_EQ(ReadWholeFile(recording), std::string(kInputScriptHeader) + "\n30 00000100 0 0 0\nend 30\n");
        EXPECT_EQ(SplitLines(ReadWholeFile(hashes)).size(), 6u);
        if (run == 0) first_hashes = ReadWholeFile(hashes);
        EXPECT_EQ(ReadWholeFile(hashes), first_hashes);
    }
}

TEST(DeterministicRun, AFaultyReplayFileStopsTheStartWithAMessageNamingTheLine) {
    GameCopy probe(TestProgramPath("run_probe"));
    const std::string header = std::string(kInputScriptHeader) + "\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"truncated", header + "10 00000001\n20 000", "line 3: the button word must be 8 hexadecimal digits"},
        {"out of order", header + "10 00000001\n40 00000000\n30 00000001\n", "line 4: frame 30 comes after frame 40"},
        {"garbage", header + "10 00000001\n\x7f\x45LF\x02\x01\x01 ###\n", "line 3: the frame number must be"},
    };
    for (const Case& c : cases) {
        const std::string file = probe.folder.File("replay.txt");
        WriteWholeFile(file, c.text);
        const ProcessResult result = probe.Run({"KORVANE_PROBE=frames", "KORVANE_REPLAY=" + file});
        EXPECT_EQ(result.exit_status, 1) << c.what << "\n" << result.output << result.errors;
        EXPECT_EQ(result.signal, 0) << c.what;
        EXPECT_NE(result.output.find("Replay file \"" + file + "\": " + c.message), std::string::npos)
            << c.what << "\n" << result.output;
        EXPECT_EQ(result.output.find("running"), std::string::npos) << c.what;
    }
    const ProcessResult missing = probe.Run({"KORVANE_PROBE=frames", "KORVANE_REPLAY=" + probe.folder.File("none")});
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_NE(missing.output.find("Replay file \"" + probe.folder.File("none") + "\" cannot be read"),
              std::string::npos)
        << missing.output;
}

TEST(DeterministicRun, TheSeedAndTheFixedClockMakeNumbersAndTimersRepeat) {
    GameCopy probe(TestProgramPath("run_probe"));
    auto numbers = [&](const std::string& seed) {
        const ProcessResult result = probe.Run({"KORVANE_PROBE=numbers", "KORVANE_SEED=" + seed});
        EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
        const size_t start = result.output.find("running\n");
        return start == std::string::npos ? std::string() : result.output.substr(start + 8);
    };
    const std::string first = numbers("42");
    EXPECT_EQ(numbers("42"), first);
    EXPECT_NE(numbers("43"), first);
    // Three frames take three periods; the last frame one; a 250 ms sleep and a 40 ms wait exactly that.
    EXPECT_NE(first.find("\nframes=50.000 timer=16.667 sleep+wait=290.000\n"), std::string::npos) << first;
    // A seed that is not a whole number is said to be so, and the clock seeds instead.
    const ProcessResult wrong = probe.Run({"KORVANE_PROBE=numbers", "KORVANE_SEED=12abc"});
    EXPECT_EQ(wrong.exit_status, 0);
    EXPECT_NE(wrong.output.find("KORVANE_SEED \"12abc\" is not a whole number: the seed comes from the clock\n"),
              std::string::npos)
        << wrong.output;
}

}  // namespace
