// The colour helper against the colour layout the commands read, and the window caption.
#include <gtest/gtest.h>

#include <SDL.h>

#include "support/process_runner.h"
#include "video/colours.h"
#include "video/primitives.h"
#include "video/screen.h"
#include "video/video_context.h"
#include "video/window_caption.h"

namespace {

// Rgb puts red in bits 0 to 7, green in 8 to 15 and blue in 16 to 23, clamping each component to
// 0..255 first: (0x12, 0x34, 0x56) gives 0x563412, and (300, -5, 256) clamps to (255, 0, 255),
// giving 0xFF00FF.
TEST(Rgb, ComposesRedInTheLowByteAndClampsEachComponent) {
    struct Case {
        int32_t r, g, b, colour;
    };
    const Case cases[] = {
        {0, 0, 0, 0x000000},       {255, 0, 0, 0x0000FF},       {0, 255, 0, 0x00FF00},
        {0, 0, 255, 0xFF0000},     {0x12, 0x34, 0x56, 0x563412}, {300, -5, 256, 0xFF00FF},
        {-2147483647 - 1, 2147483647, 128, 0x80FF00},
    };
    for (const Case& c : cases) EXPECT_EQ(Rgb(c.r, c.g, c.b), c.colour) << c.r << " " << c.g << " " << c.b;
    // This compiles only if Rgb can be evaluated at compile time.
    static_assert(Rgb(255, 255, 0) == 0x00FFFF, "usable in constant expressions");
}

TEST(Rgb, DrawsTheColourItNames) {
    const ProcessResult result = RunInChild([] {
        g_video_context = new RevuDIVavuduri();
        g_video_context->OpenVideo(320, 240, 60);
        FillRectangle(10, 10, 4, 4, Rgb(255, 0, 0));
        FillRectangle(20, 10, 4, 4, Rgb(0, 0, 255));
        // The BackBuffer keeps RGB565, so full components read back as the top bits of each.
        printf("%06x %06x\n", static_cast<unsigned>(ReadPixel(11, 11)), static_cast<unsigned>(ReadPixel(21, 11)));
    });
    // Only the last 14 characters, the length of the expected line, are compared, so anything
    // printed earlier is ignored. Red 255 kept in five bits reads back as 0xF8 in the low byte.
    EXPECT_EQ(result.output.substr(result.output.size() - 14), "0000f8 f80000\n") << result.output;
}

TEST(WindowCaption, NamesTheOpenWindowAndIsIgnoredBeforeVideo) {
    const ProcessResult result = RunInChild([] {
        // A caption set before OpenVideo is dropped, so the line printed next is "[]".
        SetWindowCaption("too early");
        printf("[%s]\n", GetWindowCaption().c_str());
        g_video_context = new RevuDIVavuduri();
        g_video_context->OpenVideo(320, 240, 60);
        SetWindowCaption("My game");
        printf("[%s]\n", GetWindowCaption().c_str());
        // An empty caption replaces the previous one instead of being ignored.
        SetWindowCaption("");
        printf("[%s]\n", GetWindowCaption().c_str());
    });
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find("[]\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("[My game]\n[]\n"), std::string::npos) << result.output;
}

}  // namespace
