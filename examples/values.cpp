// Values and text: texts joined with numbers, numbers formatted to a width, text commands, arrays, maths in
// degrees and the inline data list, each shown on its own line. Return (bit 8) ends the program.
#include <cstdio>

#include <korvane/korvane.h>

namespace {

// Inline data: a small level description read back in order.
const DataItem kLevel[] = {DataText("cave"), DataNumber(3), DataNumber(2.5f)};
DataList g_level = MakeDataList(kLevel);

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Values and text");
    StrArray lines;

    const BasicString name = "Korvane";
    lines.AppendElement(BasicString("joined: ") + name + " " + 42 + " " + 0.5f);
    lines.AppendElement(BasicString("width 8, 2 decimals: [") + FormatNumber(8, 2, 3.14159f) + "]");
    lines.AppendElement(BasicString("upper: ") + ToUpperCopy(name) + "  middle: " + Substring(name, 2, 3));
    lines.AppendElement(BasicString("replace: ") + ReplaceText("a-b-c", "-", " + "));

    StrArray fields;
    const int32_t count = SplitText("red,green,blue", ",", fields);
    lines.AppendElement(BasicString("split into ") + count + ": " + fields(0) + " / " + fields(1) + " / " + fields(2));

    IntArray squares;
    squares.DimArray(6);
    int32_t sum = 0;
    for (int32_t i = 0; i < squares.ElementCount(); ++i) {
        squares(i) = i * i;
        sum += squares(i);
    }
    lines.AppendElement(BasicString("squares 0..5 sum to ") + sum + ", the last is " + squares(-1));

    lines.AppendElement(BasicString("sin 30 = ") + SinDeg(30) + "  atan2(1, 1) = " + ArcTan2Deg(1, 1));
    lines.AppendElement(BasicString("2 ^ 10 = ") + Power(2, 10) + "  -7 mod 3 = " + IntMod(-7, 3));

    RestoreData(g_level);
    const BasicString place = ReadDataText();
    const int32_t rooms = ReadDataNumber<int32_t>();
    const float scale = ReadDataNumber();
    lines.AppendElement(BasicString("data: ") + place + ", " + rooms + " rooms, scale " + scale);

    // Random numbers differ from run to run (start-up seeds the generator from the clock), so they go to the
    // log rather than onto the screen.
    printf("a random number from 0 to 6: %d\n", static_cast<int>(RandomInt(6)));

    for (;;) {
        PrintText("Values and text", 8, 8);
        for (int32_t i = 0; i < lines.ElementCount(); ++i) PrintText(lines(i), 8, static_cast<float>(30 + i * 14));
        PrintText("return: end", 8, 224);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
