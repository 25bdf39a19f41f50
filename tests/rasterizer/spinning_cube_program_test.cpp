// The spinning-cube example as a user runs it, headless: the BackBuffer hands its arrays to the pipeline,
// the picture store's picture is the texture, and the frame shown (the display snapshot) has the cube in
// the middle of a black screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "support/process_runner.h"
#include "video/decoded_image.h"
#include "video/image_files.h"

namespace {

void SetButtons(const std::string& path, uint32_t word) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                              static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    WriteWholeFile(path, std::string(reinterpret_cast<const char*>(bytes), 4));
}

TEST(SpinningCubeExample, ShowsATexturedCubeUntilReturnIsPressed) {
    TemporaryDirectory directory;
    const std::string gpio = directory.File("gpio");
    const std::string snapshot = directory.File("frame.png");
    SetButtons(gpio, 0);
    std::thread press([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SetButtons(gpio, 1u << 8);
    });
    const ProcessResult result = RunProgram({std::string(KORVANE_TOOLS_DIR) + "/example_spinning_cube"},
                                            {"KORVANE_GPIO=" + gpio, "KORVANE_SNAPSHOT=" + snapshot}, directory.path());
    press.join();
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    DecodedImage frame;
    ASSERT_EQ(ReadImageFile(frame, snapshot.c_str(), 0x8000FF), 1) << result.output;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    auto pixel = [&frame](int x, int y) {
        const uint8_t* p = frame.rgba + (y * frame.width + x) * 4;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // Black corners; the middle full of the picture's colours (frame, orange and blue squares).
    EXPECT_EQ(pixel(2, 2), 0);
    EXPECT_EQ(pixel(317, 237), 0);
    std::set<int> colours;
    int lit = 0;
    for (int y = 80; y < 160; ++y)
        for (int x = 110; x < 210; ++x) {
            lit += pixel(x, y) != 0;
            colours.insert(pixel(x, y));
        }
    EXPECT_GT(lit, 100 * 80 * 3 / 4);
    EXPECT_GT(colours.size(), 6u);
}

}  // namespace
