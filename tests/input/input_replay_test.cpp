// Replay and recording inside one program: the words read in a frame are joined in the recording (a tap
// between two presentations is kept), reads without a presentation make idle frames, and a replay gives each
// frame its step and ends the program after its last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/timing.h"
#include "input/input_device.h"
#include "input/input_replay.h"
#include "input/input_script.h"
#include "support/process_runner.h"

namespace {

TEST(InputRecording, AFramesWordsAreJoinedAndOnlyChangesAreWritten) {
    const ProcessResult result = RunInChild([] {
        TemporaryDirectory folder;
        const std::string file = folder.File("rec.txt");
        setenv("KORVANE_RECORD", file.c_str(), 1);
        unsetenv("KORVANE_REPLAY");
        if (!OpenInputReplayAndRecording()) return;
        StartFrameNumbers();
        const uint32_t frames[][3] = {
            {0, 0, 0},          // frame 1: nothing
            {0, 0x100, 0},      // frame 2: a tap seen by one read only
            {0x40, 0x40, 0x40}, // frame 3: held
            {0x40, 0, 0x40},    // frame 4: the same buttons seen: no step
            {0, 0, 0},          // frame 5: released
        };
        for (const auto& reads : frames) {
            for (uint32_t word : reads) NoteButtonWordRead(word);
            EndInputFrame();
        }
        NoteButtonWordRead(0x8000);  // the frame in which the run ends (6) is recorded at the close
        CloseInputReplayAndRecording();
        fputs(ReadWholeFile(file).c_str(), stdout);
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, std::string(kInputScriptHeader) +
                                 "\n2 00000100 0 0 0\n3 00000040 0 0 0\n5 00000000 0 0 0\n6 00008000 0 0 0\nend 6\n");
}

TEST(InputRecording, ReadsWithoutAPresentationMakeIdleFrames) {
    const ProcessResult result = RunInChild([] {
        TemporaryDirectory folder;
        setenv("KORVANE_RECORD", folder.File("rec.txt").c_str(), 1);
        unsetenv("KORVANE_REPLAY");
        if (!OpenInputReplayAndRecording()) return;
        StartFrameNumbers();
        for (int read = 1; read < kReadsPerIdleFrame; ++read) NoteButtonWordRead(0);
        printf("after %d reads: frame %lld\n", kReadsPerIdleFrame - 1, static_cast<long long>(FrameNumber()));
        NoteButtonWordRead(0);
        printf("after %d: frame %lld\n", kReadsPerIdleFrame, static_cast<long long>(FrameNumber()));
        // A presented frame starts the count again.
        for (int read = 1; read < kReadsPerIdleFrame; ++read) NoteButtonWordRead(0);
        EndInputFrame();
        for (int read = 1; read < kReadsPerIdleFrame; ++read) NoteButtonWordRead(0);
        printf("presented, then %d reads: frame %lld\n", kReadsPerIdleFrame - 1,
               static_cast<long long>(FrameNumber()));
        CloseInputReplayAndRecording();
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, "after 255 reads: frame 1\nafter 256: frame 2\npresented, then 255 reads: frame 3\n");
}

TEST(InputReplay, EachFrameReadsItsStepAndTheRunEndsAfterTheLastFrame) {
    TemporaryDirectory folder;
    const std::string script = folder.File("script.txt");
    WriteWholeFile(script, std::string(kInputScriptHeader) + "\n2 00000100\n3 00000040\nend 4\n");
    const ProcessResult result = RunInChild([&] {
        setenv("KORVANE_REPLAY", script.c_str(), 1);
        unsetenv("KORVANE_RECORD");
        CreateInputDevice();
        OpenButtonDevice();
        StartFrameNumbers();
        for (int frame = 1; frame <= 6; ++frame) {
            ReadButtonWord();
            printf("%d:%x:%d ", frame, g_input_device->button_word, KeyState(28));
            fflush(stdout);
            EndInputFrame();
        }
        puts("not ended");
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, "1:0:0 2:100:1 3:40:0 4:40:0 ");
}

}  // namespace
