// BasicString: capacities, lengths, number texts, comparisons and substrings.
#include "text/basic_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/process_runner.h"

namespace {

TEST(BasicStringStorage, EmptyValuesShareTheStaticTextAndOwnNothing) {
    BasicString fresh;
    BasicString from_empty("");
    BasicString from_null(static_cast<const char*>(nullptr));
    BasicString copy_of_empty(fresh);
    for (const BasicString* value : {&fresh, &from_empty, &from_null, &copy_of_empty}) {
        EXPECT_EQ(value->capacity(), 0u);
        EXPECT_EQ(value->length(), 0u);
        EXPECT_TRUE(value->UsesSharedEmpty());
        EXPECT_STREQ(value->c_str(), "");
    }
    EXPECT_EQ(fresh.c_str(), from_empty.c_str());
    fresh.Clear();
    EXPECT_TRUE(fresh.UsesSharedEmpty());
    // Empty additions allocate nothing.
    fresh.Append("");
    fresh.Append(BasicString());
    EXPECT_TRUE(fresh.UsesSharedEmpty());
}

// Reserve(n) needs n + 1 bytes. If the capacity already covers them, nothing changes. Otherwise
// the new capacity is n + 1 rounded down to a multiple of four, plus four. A request of 0 on an
// empty text allocates nothing.
TEST(BasicStringStorage, ReserveRoundsToMultiplesOfFourWithoutGeometricGrowth) {
    struct Case {
        uint32_t first, second, capacity_after_second;
    };
    // Traced cases: 5 needs 6, giving 4 + 4 = 8. 7 needs 8, giving 8 + 4 = 12. 1 gives 0 + 4 = 4.
    // In {5, 7, 8} the second request needs exactly 8 and fits, while in {5, 8, 12} it needs 9 and
    // grows to 12.
    const Case cases[] = {{5, 0, 8}, {7, 0, 12}, {5, 3, 8}, {5, 7, 8}, {5, 8, 12}, {0, 0, 0}, {1, 0, 4}, {3, 0, 8}, {6, 6, 8}};
    for (const Case& c : cases) {
        BasicString value;
        value.Reserve(c.first);
        value.Reserve(c.second);
        EXPECT_EQ(value.capacity(), c.capacity_after_second) << c.first << " then " << c.second;
        EXPECT_EQ(value.length(), 0u);
    }
    BasicString grown;
    // Each single-byte append grows only to the next step of the same formula, never to double the
    // old capacity.
    for (int i = 0; i < 9; ++i) grown.Append("x");
    EXPECT_EQ(grown.capacity(), 12u);  // 9 + 1 rounded down to 8, plus 4
    EXPECT_EQ(grown.length(), 9u);
}

// With true the old text survives the reallocation. With false the new buffer only starts with a
// terminator, so the length is re-read before it is checked.
TEST(BasicStringStorage, ReserveKeepsOrDropsContent) {
    BasicString kept("abc");
    kept.Reserve(40, true);
    EXPECT_STREQ(kept.c_str(), "abc");
    EXPECT_EQ(kept.length(), 3u);
    BasicString dropped("abc");
    dropped.Reserve(40, false);
    EXPECT_EQ(dropped.c_str()[0], 0);
    dropped.UpdateLength();
    EXPECT_EQ(dropped.length(), 0u);
}

// Three bytes plus the terminator need 4, which the Reserve formula turns into 4 + 4 = 8.
TEST(BasicStringStorage, AppendingToEmptyAllocatesEightBytes) {
    BasicString value("");
    value.Append("abc");
    EXPECT_EQ(value.capacity(), 8u);
    EXPECT_EQ(value.length(), 3u);
    EXPECT_STREQ(value.c_str(), "abc");
}

// Both appends take their source from the text's own buffer, which growing may move. The second
// starts at offset 6, the "cd" at the end of "abcdabcd".
TEST(BasicStringStorage, AppendingItselfCopiesTheOldText) {
    BasicString value("abcd");
    value.Append(value);
    EXPECT_STREQ(value.c_str(), "abcdabcd");
    value.Append(value.c_str() + 6);
    EXPECT_STREQ(value.c_str(), "abcdabcdcd");
}

// All 8 bytes are overwritten with no terminator, so UpdateLength has to write one in the last
// byte, giving length 7.
TEST(BasicStringStorage, UpdateLengthKeepsABrimFullBufferTerminated) {
    BasicString value;
    value.Reserve(5);
    ASSERT_EQ(value.capacity(), 8u);
    memset(value.data(), 'z', 8);
    value.UpdateLength();
    EXPECT_EQ(value.length(), 7u);
    EXPECT_EQ(value.data()[7], 0);
    // Three bytes copy "hi" together with its terminator.
    memcpy(value.data(), "hi", 3);
    value.UpdateLength();
    EXPECT_EQ(value.length(), 2u);
}

TEST(BasicStringStorage, SetLengthOnlyInsideTheCapacity) {
    BasicString value("abcdef");
    const uint32_t capacity = value.capacity();
    // An index equal to the capacity lies past the buffer, and a negative one before it. Both
    // leave the text as it was.
    value.SetLength(static_cast<int32_t>(capacity));
    EXPECT_STREQ(value.c_str(), "abcdef");
    value.SetLength(-1);
    EXPECT_STREQ(value.c_str(), "abcdef");
    value.SetLength(2);
    EXPECT_STREQ(value.c_str(), "ab");
    EXPECT_EQ(value.length(), 2u);
    BasicString empty;
    empty.SetLength(0);  // capacity 0: nothing, the shared text is never written
    EXPECT_TRUE(empty.UsesSharedEmpty());
}

// Assign sizes the buffer to exactly strlen + 1. Assignment through operator= builds a temporary
// and so gets the Reserve-rounded 8 (6 needed, 4 + 4).
TEST(BasicStringStorage, AssignmentFormsAndSwap) {
    BasicString direct("old text that is long");
    direct.Assign("abcde");
    EXPECT_EQ(direct.capacity(), 6u);  // exactly strlen + 1
    EXPECT_STREQ(direct.c_str(), "abcde");
    // The source overlaps the destination, starting one byte into it.
    direct.Assign(direct.c_str() + 1);
    EXPECT_STREQ(direct.c_str(), "bcde");
    direct.Assign("");
    EXPECT_TRUE(direct.UsesSharedEmpty());

    BasicString through_temporary;
    through_temporary = "abcde";
    EXPECT_EQ(through_temporary.capacity(), 8u);
    through_temporary = 42;
    EXPECT_STREQ(through_temporary.c_str(), "42");
    through_temporary = 2.5;
    EXPECT_STREQ(through_temporary.c_str(), "2.5");
    // Self-assignment must keep the text rather than free it first.
    through_temporary = through_temporary;
    EXPECT_STREQ(through_temporary.c_str(), "2.5");

    BasicString left("left"), right("right side");
    left.Swap(right);
    EXPECT_STREQ(left.c_str(), "right side");
    EXPECT_STREQ(right.c_str(), "left");
}

// Integers reserve 15 (16 needed, 16 + 4 = 20) and floating values reserve 63 (64 needed, 64 + 4 =
// 68). The float 123456789.0f is stored as 123456792, and 0.1f is widened before formatting.
TEST(BasicStringNumbers, ConstructionFromNumbers) {
    EXPECT_STREQ(BasicString(-17).c_str(), "-17");
    EXPECT_EQ(BasicString(-17).capacity(), 20u);  // Reserve(15)
    EXPECT_STREQ(BasicString(0.0).c_str(), ".0");
    EXPECT_STREQ(BasicString(2.50).c_str(), "2.5");
    EXPECT_EQ(BasicString(2.50).capacity(), 68u);  // Reserve(63)
    EXPECT_STREQ(BasicString(123456789.0f).c_str(), "123456792");
    EXPECT_STREQ(BasicString(0.1f).c_str(), ".1000000015");
}

// The second argument of NumberToText is the number of significant digits. A zero before the point
// is dropped, trailing fractional zeros go, and zero still keeps ".0". From 1e10 upward, and for
// tiny values, the exponent form keeps every digit.
TEST(BasicStringNumbers, NumberToTextExamples) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {1, "1"},
        {10, "10"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {0, ".0"},
        {-0.0, "-.0"},
        {100000, "100000"},
        {1.0 / 3.0, ".3333333333"},
        {1e10, "1.000000000e+10"},
        {static_cast<double>(0.1f), ".1000000015"},
        {static_cast<double>(123456789.0f), "123456792"},
        {-1e-20, "-1.000000000e-20"},
    };
    for (const Case& c : cases) {
        char buffer[kNumberTextBufferSize];
        EXPECT_STREQ(NumberToText(c.value, 10, buffer), c.text) << c.value;
    }
    char buffer[kNumberTextBufferSize];
    EXPECT_STREQ(NumberToText(1e10, 1, buffer), "1e+10");  // the point before 'e' goes
    // The most negative finite double gives a three-digit exponent and must still fit in
    // kNumberTextBufferSize.
    EXPECT_STREQ(NumberToText(-1.7976931348623157e308, 10, buffer), "-1.797693135e+308");
}

// The "#" flag keeps every significant digit, also when rounding carries a value up to the power of ten
// where the exponent form takes over (a C library may print "1.e+10" for 9999999999.5 at precision 10).
// Checked against Python's "%#.*g", with the rest of the rule applied in Python too.
TEST(BasicStringNumbers, NumberToTextKeepsTheZerosOfTheStandardsExponentForm) {
    // Hand-picked cases where rounding carries into the next power of ten, such as 9999999999.5 at
    // ten digits becoming 1e10.
    std::vector<std::pair<double, int>> cases = {{9999999999.5, 10}, {99.99, 2}, {9.7, 1}, {-99999.95, 6}};
    for (int precision : {1, 2, 3, 6, 10, 15}) {
        for (int exponent = -12; exponent <= 22; ++exponent) {
            const double power = std::pow(10.0, exponent);
            for (double below : {0.4, 0.6, 4.9, 5.0, 5.1}) {
                // Values lie just under a power of ten, by 0.4 to 5.1 units of the first dropped
                // digit, so rounding at the precision goes each way. For example, precision 2 with
                // 5.0 gives power × 0.995.
                const double value = power * (1.0 - below * std::pow(10.0, -precision - 1));
                cases.emplace_back(value, precision);
                cases.emplace_back(-value, precision);
            }
            // A value with many digits that does not round to a power of ten.
            cases.emplace_back(power * 1.2345678901234567, precision);
        }
    }
    // The script prints "%#g" and then applies the same rules to it. It strips the sign, drops a
    // leading "0" before ".", and in fixed form trims trailing zeros while more than two
    // characters remain, so ".000" ends as ".0". A bare trailing point is dropped, and so is a
    // point just before "e".
    std::string script =
        "import sys\n"
        "for line in sys.stdin:\n"
        "    value, precision = line.split()\n"
        "    text = '%-#.*g' % (int(precision), float.fromhex(value))\n"
        "    sign = '-' if text.startswith('-') else ''\n"
        "    text = text[len(sign):]\n"
        "    if text.startswith('0.'): text = text[1:]\n"
        "    if 'e' not in text:\n"
        "        while len(text) > 2 and text.endswith('0'): text = text[:-1]\n"
        "        if text.endswith('.'): text = text[:-1]\n"
        "    else:\n"
        "        at = text.index('e')\n"
        "        if at > 0 and text[at - 1] == '.': text = text[:at - 1] + text[at:]\n"
        "    print(sign + text)\n";
    // Values travel as hexadecimal floats ("%a"), so Python reads exactly the same double.
    TemporaryDirectory directory;
    std::string input;
    for (const auto& c : cases) {
        char line[64];
        snprintf(line, sizeof(line), "%a %d\n", c.first, c.second);
        input += line;
    }
    WriteWholeFile(directory.File("values"), input);
    // The script is passed as $0 of "sh -c", with standard input read from the values file in the
    // directory.
    const ProcessResult python = RunProgram(
        {"/bin/sh", "-c", "exec python3 -c \"$0\" < values", script}, {}, directory.path());
    ASSERT_EQ(python.exit_status, 0) << python.errors;
    const std::vector<std::string> expected = SplitLines(python.output);
    // One output line per case, checked before the lines are indexed.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        char buffer[kNumberTextBufferSize];
        EXPECT_EQ(std::string(NumberToText(cases[i].first, cases[i].second, buffer)), expected[i])
            << cases[i].first << " at precision " << cases[i].second;
    }
}

// ToInt skips leading spaces, stops at the first non-digit (so "1e3" gives 1) and clamps to the
// int32_t range. ToFloat reads the exponent. Text without a number gives 0 for both.
TEST(BasicStringNumbers, TextToNumbers) {
    struct Case {
        const char* text;
        int32_t integer;
        float single;
    };
    const Case cases[] = {
        {"3.7", 3, 3.7f},       {"  -12abc", -12, -12.0f}, {"abc", 0, 0.0f},
        {"", 0, 0.0f},          {"1e3", 1, 1000.0f},       {"99999999999", 2147483647, 99999999999.0f},
        {"-99999999999", -2147483647 - 1, -99999999999.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BasicString(c.text).ToInt(), c.integer) << c.text;
        EXPECT_EQ(BasicString(c.text).ToFloat(), c.single) << c.text;
    }
}

TEST(BasicStringText, CaseCopiesAndTrim) {
    // The byte 0xC4 passes through both case mappings unchanged, and the copies leave the source
    // as it was.
    const BasicString mixed("Hello, World! \xC4z");
    EXPECT_STREQ(ToUpperCopy(mixed).c_str(), "HELLO, WORLD! \xC4Z");
    EXPECT_STREQ(ToLowerCopy(mixed).c_str(), "hello, world! \xC4z");
    EXPECT_STREQ(mixed.c_str(), "Hello, World! \xC4z");
    BasicString in_place("MiXeD");
    in_place.MakeLower();
    EXPECT_STREQ(in_place.c_str(), "mixed");
    in_place.MakeUpper();
    EXPECT_STREQ(in_place.c_str(), "MIXED");

    struct Case {
        const char* text;
        const char* trimmed;
    };
    // Only trailing bytes up to 0x1F are removed. A trailing space (0x20) and 0x80 stay, and the
    // length follows the trim.
    const Case cases[] = {{"ab\r\n", "ab"}, {"\r\n\t\x1f", ""}, {"a b ", "a b "}, {"x\x80", "x\x80"}, {"", ""}};
    for (const Case& c : cases) {
        BasicString value(c.text);
        value.TrimControlTail();
        EXPECT_STREQ(value.c_str(), c.trimmed);
        EXPECT_EQ(value.length(), strlen(c.trimmed));
    }
}

// A start outside 0..length-1 gives an empty text. A negative count, or one past the end, takes
// the rest, and a count of 2147483647 must not overflow start + count.
TEST(BasicStringText, Substring) {
    struct Case {
        int32_t start, count;
        const char* result;
    };
    const Case cases[] = {{1, 3, "ell"}, {3, -1, "lo"}, {3, 10, "lo"},         {5, 1, ""}, {-1, 2, ""},
                          {0, 0, ""},    {0, 5, "hello"}, {2, 2147483647, "llo"}, {4, 1, "o"}};
    const BasicString hello("hello");
    for (const Case& c : cases)
        EXPECT_STREQ(Substring(hello, c.start, c.count).c_str(), c.result) << c.start << "," << c.count;
    // An out-of-range start returns the shared empty text instead of allocating.
    EXPECT_TRUE(Substring(hello, 9, 1).UsesSharedEmpty());
}

TEST(BasicStringText, Concatenation) {
    const BasicString text("x=");
    EXPECT_STREQ((text + 3).c_str(), "x=3");
    EXPECT_STREQ((text + 0.5).c_str(), "x=.5");
    EXPECT_STREQ((text + 1.5f).c_str(), "x=1.5");
    EXPECT_STREQ((2 + text).c_str(), "2x=");
    EXPECT_STREQ((0.25 + text).c_str(), ".25x=");
    EXPECT_STREQ(("a" + text + "b").c_str(), "ax=b");
    EXPECT_STREQ((text + text).c_str(), "x=x=");
    BasicString grown("n");
    grown += 7;
    grown += "!";
    grown += -1.0f;
    EXPECT_STREQ(grown.c_str(), "n7!-1");
}

// Comparison is byte by byte, and a proper prefix sorts first.
TEST(BasicStringCompare, TextWithText) {
    const BasicString abc("abc"), abd("abd"), ab("ab");
    EXPECT_FALSE(abc == abd);
    EXPECT_TRUE(abc < abd);
    EXPECT_TRUE(abc <= abd);
    EXPECT_TRUE(abd > abc);
    EXPECT_TRUE(abd >= abc);
    EXPECT_TRUE(abc != abd);
    EXPECT_FALSE(ab == abc);
    EXPECT_TRUE(ab < abc);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE("abd" > abc);
    EXPECT_TRUE(abc >= "abc");
    EXPECT_TRUE(abc <= "abc");
    EXPECT_FALSE("abc" != abc);
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_TRUE(BasicString("\xE9") > BasicString("z"));
    EXPECT_TRUE(BasicString("\xE9") > "z");
}

// The text is read with ToInt against integers and with ToFloat against floating values. Against a
// double, the single-precision reading is widened, so "3.7" equals (double)3.7f but not 3.7.
TEST(BasicStringCompare, TextWithNumbers) {
    const BasicString three_seven("3.7");
    EXPECT_TRUE(three_seven == 3);
    EXPECT_TRUE(3 == three_seven);
    EXPECT_TRUE(three_seven == 3.7f);
    EXPECT_TRUE(three_seven != 3.7);  // the text carries single precision only
    EXPECT_TRUE(three_seven == static_cast<double>(3.7f));
    EXPECT_TRUE(BasicString("abc") == 0);
    EXPECT_TRUE(BasicString("10") > 9);
    EXPECT_TRUE(9 < BasicString("10"));
    EXPECT_TRUE(BasicString("2.5") >= 2.5f);
    EXPECT_TRUE(BasicString("2.5") <= 2.5);
    EXPECT_TRUE(BasicString("-1") < 0.0f);
    EXPECT_EQ(CompareWithNumber(BasicString("5"), 7), -1);
    EXPECT_EQ(CompareWithNumber(BasicString("7"), 7), 0);
    EXPECT_EQ(CompareWithNumber(BasicString("8.9"), 8), 0);  // read as the integer 8
    EXPECT_EQ(CompareWithNumber(BasicString("8.9"), 8.0f), 1);
    // "x" reads as 0, which is greater than -0.5. CompareWithNumber answers -1, 0 or 1.
    EXPECT_EQ(CompareWithNumber(BasicString("x"), -0.5f), 1);
}

}  // namespace
