// The ship example as a user runs it, headless: it turns the ship while left is held, and the frame shown
// when return is pressed holds the turned ship in the middle and spinning asteroids around it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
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

TEST(ShipTurnsExample, TurnsTheShipAndEndsOnReturn) {
    TemporaryDirectory directory;
    const std::string gpio = directory.File("gpio");
    const std::string snapshot = directory.File("frame.png");
    SetButtons(gpio, 1u << 2);  // left held: the ship turns
    std::thread press([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        SetButtons(gpio, 1u << 8);
    });
    const ProcessResult result = RunProgram({std::string(KORVANE_TOOLS_DIR) + "/example_ship_turns"},
                                            {"KORVANE_GPIO=" + gpio, "KORVANE_SNAPSHOT=" + snapshot}, directory.path());
    press.join();
    ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
    DecodedImage frame;
    ASSERT_EQ(ReadImageFile(frame, snapshot.c_str(), -1), 1) << result.output;
    ASSERT_EQ(frame.width, 320);
    ASSERT_EQ(frame.height, 240);
    int white_near_centre = 0, grey = 0, white_upright_column = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint8_t* p = frame.rgba + (y * 320 + x) * 4;
            const bool white = p[0] > 240 && p[1] > 240 && p[2] > 240;
            if (white && std::abs(x - 160) < 20 && std::abs(y - 120) < 20) ++white_near_centre;
            // The asteroids' greys as the display shows them (green keeps one bit more than red and blue).
            if (std::abs(p[0] - p[1]) <= 8 && p[0] == p[2] && p[0] > 80 && p[0] < 160) ++grey;
            // The unturned ship's tip is the single column 160 at row 110.
            if (white && x == 160 && y == 110) ++white_upright_column;
        }
    EXPECT_GT(white_near_centre, 60);
    EXPECT_GT(grey, 4 * 200);  // four asteroids of several hundred pixels
    EXPECT_EQ(white_upright_column, 0);  // turned away from upright
}

}  // namespace
