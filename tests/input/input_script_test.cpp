// Input scripts: what a recording writes and a replay reads, and the messages for scripts that cannot be
// used (truncated, out of order, garbage), each naming its line.
#include <gtest/gtest.h>

#include <string>

#include "input/input_script.h"

namespace {

const std::string kHeader = "korvane-input 1\n";

// A frame before the first step gets an all-zero step, as frames 1 and 4 show. A frame between
// steps keeps the earlier step, so frame 8 still reads the frame 5 step. A frame past the last
// step keeps the last one, so frame 1000 reads the frame 12 step.
TEST(InputScript, StepsHoldUntilTheNextAndTheRunEndsAfterTheLastFrame) {
    InputScript script;
    std::string error;
    // Comment lines, blank lines, a CRLF ending and extra spaces around and between fields are all
    // accepted. The frame 9 line gives only a frame and a word.
    ASSERT_TRUE(ParseInputScript(kHeader +
                                     "# frame word x y buttons\n"
                                     "\n"
                                     "5 00000040 10 -20 1\n"
                                     "9 0007ffff\r\n"  // no pointer: the pointer of the step before holds
                                     "  12   00000000  300 200 5  \n",
                                 script, error))
        << error;
    // Only the three step lines become steps; the comment and the blank line do not.
    ASSERT_EQ(script.steps.size(), 3u);
    // With no "end" line, the run ends at the frame of the last step.
    EXPECT_EQ(script.last_frame, 12);
    EXPECT_FALSE(script.hold);
    struct Case {
        int64_t frame;
        uint32_t word;
        int32_t x, y;
        uint8_t buttons;
    };
    // The cases are listed in rising frame order, so the hint can keep moving forward from one
    // call to the next.
    const Case cases[] = {{1, 0, 0, 0, 0},          {4, 0, 0, 0, 0},       {5, 0x40, 10, -20, 1},
                          {8, 0x40, 10, -20, 1},    {9, 0x7FFFF, 10, -20, 1}, {12, 0, 300, 200, 5},
                          {1000, 0, 300, 200, 5}};
    // The hint keeps the search position between calls. It starts at 0 and is passed by reference,
    // so each call can update it.
    size_t hint = 0;
    for (const Case& c : cases) {
        const InputStep& step = StepForFrame(script, c.frame, hint);
        EXPECT_EQ(step.word, c.word) << c.frame;
        EXPECT_EQ(step.pointer_x, c.x) << c.frame;
        EXPECT_EQ(step.pointer_y, c.y) << c.frame;
        EXPECT_EQ(step.pointer_buttons, c.buttons) << c.frame;
    }
    // Asked out of order, the hint starts again.
    EXPECT_EQ(StepForFrame(script, 6, hint).word, 0x40u);
}

// An "end N" line sets the last frame beyond the last step, here 40 against 3. Comment lines may
// still follow "end". A "hold" line sets the hold flag instead.
TEST(InputScript, EndAndHoldLines) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(kHeader + "3 00000100\nend 40\n# a comment after the end is fine\n", script, error));
    EXPECT_EQ(script.last_frame, 40);
    EXPECT_FALSE(script.hold);
    ASSERT_TRUE(ParseInputScript(kHeader + "3 00000100\nhold\n", script, error));
    EXPECT_TRUE(script.hold);
    // Nothing pressed for 100 frames.
    ASSERT_TRUE(ParseInputScript(kHeader + "end 100", script, error));
    // A script made only of an "end" line has no steps, and its last frame comes from that line
    // alone.
    EXPECT_TRUE(script.steps.empty());
    EXPECT_EQ(script.last_frame, 100);
}

// The frame 123456789012 is larger than 32 bits can hold, so it checks that frames are kept as
// 64-bit values. The word is written as 8 uppercase hexadecimal digits with its leading zero kept,
// and the pointer values as signed decimals.
TEST(InputScript, AWrittenStepReadsBackTheSame) {
    InputStep step;
    step.frame = 123456789012LL;
    step.word = 0x0004A0F1;
    step.pointer_x = -5;
    step.pointer_y = 239;
    step.pointer_buttons = 4;
    // The formatted line has no newline, so one is added before the line is parsed back.
    const std::string line = FormatInputStep(step);
    EXPECT_EQ(line, "123456789012 0004A0F1 -5 239 4");
    InputScript script;
    std::string error;
    ASSERT_TRUE(ParseInputScript(kHeader + line + "\n", script, error)) << error;
    ASSERT_EQ(script.steps.size(), 1u);
    EXPECT_EQ(script.steps[0].frame, step.frame);
    EXPECT_EQ(script.steps[0].word, step.word);
    EXPECT_EQ(script.steps[0].pointer_x, step.pointer_x);
    EXPECT_EQ(script.steps[0].pointer_y, step.pointer_y);
    EXPECT_EQ(script.steps[0].pointer_buttons, step.pointer_buttons);
}

// Only the two forms "frame word" and "frame word x y buttons" are steps, so a line with four
// fields is refused. A frame equal to the one before is refused as well as a lower one. A frame
// too large for the parser is refused with the same message as 0 or -4.
TEST(InputScript, FaultyScriptsAreRefusedWithAMessageNamingTheLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"empty", "", "line 1: the file is empty; an input script starts with \"korvane-input 1\""},
        {"no header", "30 00000100\n",
         "line 1: not an input script: the first line must be \"korvane-input 1\", not \"30 00000100\""},
        {"truncated in the word", kHeader + "10 00000001\n30 0000",
         "line 3: the button word must be 8 hexadecimal digits, not \"0000\""},
        {"truncated after the frame", kHeader + "10 00000001\n3", 
         "line 3: expected \"frame word\" or \"frame word x y buttons\", not \"3\""},
        {"truncated in the pointer", kHeader + "10 00000001 5 6\n",
         "line 2: expected \"frame word\" or \"frame word x y buttons\", not \"10 00000001 5 6\""},
        {"header only", kHeader, "line 1: the script has no steps and no \"end\" or \"hold\" line"},
        {"out of order", kHeader + "10 00000001\n30 00000000\n20 00000001\n",
         "line 4: frame 20 comes after frame 30: steps must be in rising frame order, one per frame"},
        {"a frame twice", kHeader + "10 00000001\n10 00000000\n",
         "line 3: frame 10 comes after frame 10: steps must be in rising frame order, one per frame"},
        {"frame 0", kHeader + "0 00000001\n", "line 2: the frame number must be a whole number from 1, not \"0\""},
        {"negative frame", kHeader + "-4 00000001\n",
         "line 2: the frame number must be a whole number from 1, not \"-4\""},
        {"huge frame", kHeader + "99999999999999999999 00000001\n",
         "line 2: the frame number must be a whole number from 1, not \"99999999999999999999\""},
        {"garbage", kHeader + "5 00000001\nhello world\n",
         "line 3: the frame number must be a whole number from 1, not \"hello\""},
        {"binary garbage", kHeader + std::string("\x01\xff\x00zz", 5) + "\n",
         "line 2: expected \"frame word\" or \"frame word x y buttons\", not \"??" + std::string("?zz\"")},
        {"word with a prefix", kHeader + "5 0x000001\n",
         "line 2: the button word must be 8 hexadecimal digits, not \"0x000001\""},
        {"pointer buttons too large", kHeader + "5 00000001 1 2 256\n",
         "line 2: the pointer must be x, y and a button mask from 0 to 255, not \"1 2 256\""},
        {"end before the last step", kHeader + "50 00000001\nend 40\n",
         "line 3: the run cannot end at frame 40, before the step for frame 50"},
        {"end without a frame", kHeader + "5 00000001\nend\n",
         "line 3: expected \"end\" and a frame number, not \"end\""},
        {"a step after the end", kHeader + "5 00000001\nend 9\n7 00000000\n",
         "line 4: \"7 00000000\" follows the last line, \"end\" on line 3"},
        {"a step after hold", kHeader + "hold\n7 00000000\n",
         "line 3: \"7 00000000\" follows the last line, \"hold\" on line 2"},
    };
    // Each case is parsed into a fresh script and a fresh error string, so nothing carries over
    // from the case before.
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        // A refused text makes the parser return false and puts the whole message, starting with
        // "line N:", into error.
        EXPECT_FALSE(ParseInputScript(c.text, script, error)) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}

}  // namespace
