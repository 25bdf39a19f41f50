// The spinning-mesh example as a user runs it, headless: its build wrote the scene (an OBJ converted by
// korvane-obj2qxm, two pictures, the scene file); the ball is drawn highlighted with a green cursor while the
// ray through the cursor hits it, and plain with a white cursor once the pad has moved the cursor away.
#include <gtest/gtest.h>

#include <chrono>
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

struct Counts {
    int orange = 0, blue = 0;
};

class SpinningMeshExample : public ::testing::Test {
protected:
    // Runs the example with the pad word held, presses return after a while, and reads the last frame.
    void Run(uint32_t pad) {
        const std::string gpio = directory_.File("gpio");
        const std::string snapshot = directory_.File("frame.png");
        SetButtons(gpio, pad);
        std::thread press([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            SetButtons(gpio, pad | 1u << 8);
        });
        const ProcessResult result = RunProgram({std::string(KORVANE_TOOLS_DIR) + "/example_spinning_mesh"},
                                                {"KORVANE_GPIO=" + gpio, "KORVANE_SNAPSHOT=" + snapshot},
                                                directory_.path());
        press.join();
        ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
        ASSERT_EQ(result.output.find("could not be loaded"), std::string::npos) << result.output;
        ASSERT_EQ(ReadImageFile(frame_, snapshot.c_str(), -1), 1) << result.output;
        ASSERT_EQ(frame_.width, 320);
    }
    int Pixel(int x, int y) const {
        const uint8_t* p = frame_.rgba + (y * frame_.width + x) * 4;
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
    Counts CountBall() const {
        Counts counts;
        for (int y = 60; y < 180; ++y)
            for (int x = 100; x < 220; ++x) {
                const int c = Pixel(x, y), r = c >> 16, g = (c >> 8) & 255, b = c & 255;
                counts.orange += r > 150 && b < 80 && g > 40;
                counts.blue += b > 80 && r < 60;
            }
        return counts;
    }

    TemporaryDirectory directory_;
    DecodedImage frame_;
};

TEST_F(SpinningMeshExample, TheBallUnderTheCursorIsHighlighted) {
    Run(0);
    const Counts counts = CountBall();
    EXPECT_GT(counts.orange, 3000);
    EXPECT_EQ(counts.blue, 0);
    EXPECT_EQ(Pixel(160, 115), 0x00FC00);  // the cursor's upper arm, green
    EXPECT_EQ(Pixel(2, 2), 0);
}

TEST_F(SpinningMeshExample, TheCursorMovedAwayLeavesTheBallPlain) {
    Run(1u << 2);  // the pad held left: the cursor runs to the left edge
    const Counts counts = CountBall();
    EXPECT_GT(counts.blue, 3000);
    EXPECT_EQ(counts.orange, 0);
    // The cursor's horizontal arm, white, left of the ball.
    int white = 0, rightmost = -1;
    for (int x = 0; x < 320; ++x)
        if (Pixel(x, 120) == 0xF8FCF8) {
            ++white;
            rightmost = x;
        }
    EXPECT_GE(white, 7);
    EXPECT_LT(rightmost, 100);
}

}  // namespace
