// Every program in examples/ runs headless to its end and leaves the frame checked in for it.
//
// Each example runs from a fresh folder of its own (start-up makes the executable's folder the working
// directory, so files it creates start afresh; data that its build writes is copied in) on a replayed input
// that holds the return button from its first frame: it draws one frame, presents it, and ends. The last
// frame shown is saved as a BMP (our own writer, so the bytes do not depend on a compression library) and
// compared by hash with snapshots.txt, and a second run must give the same frame hashes. The runs use the
// fixed clock and a fixed seed, so that nothing waits in real time and every run is the same.
//
// After changing an example on purpose, run test_examples and copy the hash it reports into snapshots.txt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "input/input_script.h"
#include "support/process_runner.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits, as 16 hexadecimal digits.
std::string HashOf(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::map<std::string, std::string> CheckedInHashes() {
    std::map<std::string, std::string> hashes;
    std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/tests/examples/snapshots.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hash;
        if (fields >> name >> hash) hashes[name] = hash;
    }
    return hashes;
}

struct ExampleRun {
    ProcessResult result;
    std::string snapshot;     // the BMP's bytes
    std::string frame_hashes; // one line per presented frame
};

ExampleRun RunExample(const std::string& name, const TemporaryDirectory& folder) {
    const std::string program = folder.File("example_" + name);
    CopyFileTo(std::string(KORVANE_BINARY_DIR) + "/example_" + name, program);
    // Data an example's build writes for it lies beside it in a folder of the example's name.
    const fs::path data = fs::path(KORVANE_BINARY_DIR) / name;
    if (fs::is_directory(data)) fs::copy(data, folder.File(name), fs::copy_options::recursive);
    // The input is replayed: return (bit 8) held from the application's first frame on, as a game's CI does it.
    WriteWholeFile(folder.File("input.txt"), std::string(kInputScriptHeader) + "\n1 00000100\nhold\n");
    fs::create_directory(folder.File("devices"));  // no battery, no drive
    ExampleRun run;
    run.result = RunProgram({program},
                            {"KORVANE_REPLAY=" + folder.File("input.txt"), "KORVANE_SNAPSHOT=" + folder.File("shot.bmp"),
                             "KORVANE_FRAME_HASHES=" + folder.File("frames.hashes"),
                             "KORVANE_DEVROOT=" + folder.File("devices"), "SDL_VIDEODRIVER=dummy",
                             "SDL_AUDIODRIVER=dummy", "KORVANE_FIXED_CLOCK=1", "KORVANE_SEED=1"},
                            folder.path());
    if (fs::exists(folder.File("shot.bmp"))) run.snapshot = ReadWholeFile(folder.File("shot.bmp"));
    if (fs::exists(folder.File("frames.hashes"))) run.frame_hashes = ReadWholeFile(folder.File("frames.hashes"));
    return run;
}

TEST(Examples, EveryExampleEndsOnTheFrameCheckedInForIt) {
    const std::map<std::string, std::string> hashes = CheckedInHashes();
    int examples = 0, examples_with_frames = 0;
    for (const auto& entry : fs::directory_iterator(std::string(KORVANE_SOURCE_DIR) + "/examples")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string name = entry.path().stem().string();
        ++examples;
        SCOPED_TRACE(name);
        TemporaryDirectory folder;
        const ExampleRun run = RunExample(name, folder);
        EXPECT_EQ(run.result.exit_status, 0) << run.result.output << run.result.errors;
        ASSERT_FALSE(run.snapshot.empty()) << "no snapshot written\n" << run.result.output;
        const auto expected = hashes.find(name);
        const std::string actual = HashOf(run.snapshot);
        if (expected == hashes.end()) {
            ADD_FAILURE() << "tests/examples/snapshots.txt has no line for " << name << "; its frame hashes to "
                          << actual;
        } else {
            EXPECT_EQ(actual, expected->second) << "the frame of " << name << " changed";
        }
        // The same run again gives the same frames: nothing in them depends on the clock or the run.
        TemporaryDirectory again;
        const ExampleRun second = RunExample(name, again);
        EXPECT_EQ(HashOf(second.snapshot), actual);
        // (The chat example, run without a host to join, ends before its first frame.)
        if (!run.frame_hashes.empty()) ++examples_with_frames;
        EXPECT_EQ(second.frame_hashes, run.frame_hashes);
    }
    EXPECT_GT(examples, 0) << "no examples found";
    EXPECT_GE(examples_with_frames, examples - 1) << "frame hashes missing";
}

TEST(Examples, TheHighScoreFileIsCreatedWhenMissingAndCountsTheGames) {
    TemporaryDirectory folder;
    ASSERT_EQ(RunExample("storage", folder).result.exit_status, 0);
    const std::string first = ReadWholeFile(folder.File("scores.ini"));
    EXPECT_NE(first.find("[Scores]\r\n1=KOR 500\r\n2=KOR 400\r\n3=KOR 300\r\n4=KOR 200\r\n5=KOR 100\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("[Games]\r\nplayed=1\r\n"), std::string::npos) << first;
    // A second run in the same folder reads the file it left and counts on.
    ASSERT_EQ(RunExample("storage", folder).result.exit_status, 0);
    EXPECT_NE(ReadWholeFile(folder.File("scores.ini")).find("played=2\r\n"), std::string::npos);
}

}  // namespace
