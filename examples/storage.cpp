// Storage: a high-score table in an INI file beside the executable, created with five default entries when
// it is missing, and a count of the games played that every run raises by one. Z (bit 12) adds a score;
// return (bit 8) ends the program, which saves the table.
//
// The file after the first run:
//     [Scores]
//     1=KOR 500
//     ...
//     [Games]
//     played=1
#include <korvane/korvane.h>

namespace {

const BasicString kFile("scores.ini");
const int32_t kEntries = 5;

// An INI table opened on a file that exists nowhere is never saved, so a missing file is written first.
void CreateDefaultTable() {
    if (OpenFileChannel(0, kFile, 0) == 0) return;
    WriteLine(0, BasicString("[Scores]"));
    for (int32_t rank = 1; rank <= kEntries; ++rank)
        WriteLine(0, BasicString("") + rank + "=KOR " + (600 - rank * 100));
    CloseFileChannel(0);
}

// "NAME 123" -> 123.
int32_t ScoreOf(const BasicString& entry) {
    const int32_t blank = Find(entry, " ", 0);
    return blank < 0 ? 0 : Substring(entry, blank + 1, 1000).ToInt();
}

// Puts the score in its place; the lowest entry drops off the end.
void AddScore(const BasicString& name, int32_t score) {
    BasicString carried = name + " " + score;
    for (int32_t rank = 1; rank <= kEntries; ++rank) {
        const BasicString here = IniRead("Scores", BasicString("") + rank);
        if (ScoreOf(carried) > ScoreOf(here) || here == "NO_DATA") {
            IniWrite("Scores", BasicString("") + rank, carried);
            carried = here;
        }
    }
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("High scores");
    if (FileExists(kFile) == 0) CreateDefaultTable();
    IniOpen(kFile);
    const BasicString played = IniRead("Games", "played");
    const int32_t games = (played == "NO_DATA" ? 0 : played.ToInt()) + 1;
    IniWrite("Games", "played", BasicString("") + games);

    bool z_was_held = false;
    for (;;) {
        const bool z_held = KeyState(kKeyZ) != 0;
        if (z_held && !z_was_held) AddScore("YOU", 250 + games * 10);
        z_was_held = z_held;

        PrintText("High scores (scores.ini)", 8, 8);
        for (int32_t rank = 1; rank <= kEntries; ++rank) {
            const float y = static_cast<float>(30 + rank * 14);
            FillRectangle(40, static_cast<int32_t>(y) - 3, 240, 12, rank % 2 ? Rgb(30, 30, 60) : Rgb(40, 40, 80));
            PrintText(BasicString("") + rank + ". " + IniRead("Scores", BasicString("") + rank), 48, y);
        }
        PrintText(BasicString("games played: ") + games, 8, 140);
        PrintText("Z: add a score   return: save and end", 8, 224);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();  // the finish saves the table
    }
}
