// Frame hashes to the bit (FNV-1a, 64 bits, over the RGB565 pixels low byte first), the hash file's lines, and
// the names of snapshot frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/timing.h"
#include "support/process_runner.h"
#include "video/back_buffer.h"
#include "video/frame_hashes.h"

namespace {

TEST(FrameHashes, FnvOneAOverThePixelsLowByteFirst) {
    struct Case {
        std::vector<uint16_t> pixels;
        uint64_t hash;
    };
    // FNV-1a of no bytes and of "ab" (0x6261 low byte first) are the published values; the last case is a
    // black 320 x 240 frame.
    const Case cases[] = {
        {{}, 0xcbf29ce484222325ull},
        {{0x6261}, 0x089c4407b545986aull},
        {{0x1234, 0x00FF}, 0x46bcf5d926370fdcull},
        {std::vector<uint16_t>(320 * 240, 0), 0x1100fdb97cd50325ull},
    };
    for (const Case& c : cases) EXPECT_EQ(HashFramePixels(c.pixels.data(), c.pixels.size()), c.hash) << c.pixels.size();
}

TEST(FrameHashes, OneLinePerShownFrameWithItsNumber) {
    TemporaryDirectory folder;
    const std::string file = folder.File("run.hashes");
    setenv("KORVANE_FRAME_HASHES", file.c_str(), 1);
    CreateBackBuffer(2, 1);
    OpenFrameRecords();
    StartFrameNumbers();
    g_back_buffer.colour_buffer[0] = 0x6261;
    g_back_buffer.colour_buffer[1] = 0;
    NoteShownFrame();
    AdvanceFrameNumber();
    g_back_buffer.colour_buffer[0] = 0x1234;
    g_back_buffer.colour_buffer[1] = 0x00FF;
    NoteShownFrame();
    // Written through at once: the file is complete before it is closed.
    EXPECT_EQ(ReadWholeFile(file), "1 fd616183ef1f66fa\n2 46bcf5d926370fdc\n");
    CloseFrameRecords();
    unsetenv("KORVANE_FRAME_HASHES");
}

TEST(FrameHashes, SnapshotFramesAreNamedBesideTheSnapshot) {
    const struct {
        const char* snapshot;
        int64_t frame;
        const char* name;
    } cases[] = {
        {"/tmp/shot.png", 30, "/tmp/shot-30.png"},
        {"shot.bmp", 7, "shot-7.bmp"},
        {"/tmp/run.1/shot", 120, "/tmp/run.1/shot-120"},
        {"/tmp/.shot", 2, "/tmp/.shot-2"},
        {"a.b.png", 1000000000000LL, "a.b-1000000000000.png"},
    };
    for (const auto& c : cases) {
        char name[256];
        SnapshotFrameName(c.snapshot, c.frame, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.snapshot;
    }
}

}  // namespace
