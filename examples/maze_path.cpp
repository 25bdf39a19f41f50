// A maze and the way out of it: the pad moves the start (the green square) through the corridors, and every
// move asks FindPath for the path to the goal (red, bottom right) and draws it cell by cell as it comes.
// Brown cells are mud, five times as costly to cross as a plain corridor, so the path goes round them where
// a detour is cheap. The return button (bit 8) ends the program.
#include <korvane/korvane.h>

namespace {

constexpr int32_t kColumns = 39, kRows = 29;   // odd, so walls and corridors alternate
constexpr int32_t kCell = 7;
constexpr int32_t kLeft = (320 - kColumns * kCell) / 2, kTop = 4;
constexpr float kWall = 0.0f, kCorridor = 1.0f, kMud = 5.0f;

// Colours are 0x00BBGGRR.
constexpr int32_t kWallColour = 0x404040, kCorridorColour = 0xE0E0E0, kMudColour = 0x306090;
constexpr int32_t kPathColour = 0xFF9020, kStartColour = 0x00C000, kGoalColour = 0x0000E0;

// Carves a maze by a depth-first walk from (1, 1), then knocks out some walls for loops and lays some mud.
void CarveMaze(FloatArray& maze) {
    maze.DimArray(kColumns, kRows);   // all walls
    IntArray stack;
    stack.DimArray(kColumns * kRows);
    int32_t depth = 0;
    stack(depth++) = 1 + kColumns * 1;
    maze(1, 1) = kCorridor;
    const int32_t steps[4][2] = {{0, -2}, {2, 0}, {0, 2}, {-2, 0}};
    while (depth > 0) {
        const int32_t cell = stack(depth - 1);
        const int32_t x = cell % kColumns, y = cell / kColumns;
        int32_t open[4], count = 0;
        for (int32_t d = 0; d < 4; ++d) {
            const int32_t nx = x + steps[d][0], ny = y + steps[d][1];
            if (nx > 0 && nx < kColumns - 1 && ny > 0 && ny < kRows - 1 && maze(nx, ny) == kWall) open[count++] = d;
        }
        if (count == 0) {
            --depth;
            continue;
        }
        const int32_t d = open[RandomInt(count - 1)];
        const int32_t nx = x + steps[d][0], ny = y + steps[d][1];
        maze(x + steps[d][0] / 2, y + steps[d][1] / 2) = kCorridor;
        maze(nx, ny) = kCorridor;
        stack(depth++) = nx + kColumns * ny;
    }
    for (int32_t n = 0; n < 60; ++n) {
        const int32_t x = 1 + RandomInt(kColumns - 3), y = 1 + RandomInt(kRows - 3);
        if ((x + y) % 2 == 1) maze(x, y) = kCorridor;   // a wall between two corridor cells
    }
    for (int32_t n = 0; n < 90; ++n) {
        const int32_t x = 1 + RandomInt(kColumns - 3), y = 1 + RandomInt(kRows - 3);
        if (maze(x, y) == kCorridor) maze(x, y) = kMud;
    }
    maze(kColumns - 2, kRows - 2) = kCorridor;
}

void DrawCell(int32_t x, int32_t y, int32_t colour) {
    FillRectangle(kLeft + x * kCell, kTop + y * kCell, kCell, kCell, colour);
}

// A pad direction fires when first pressed and then every eighth frame while held.
bool Fires(int32_t scancode, int32_t& held_frames) {
    if (!KeyState(scancode)) {
        held_frames = 0;
        return false;
    }
    return held_frames++ % 8 == 0;
}

}  // namespace

void ApplicationMain() {
    FloatArray maze;
    CarveMaze(maze);
    const int32_t goal_x = kColumns - 2, goal_y = kRows - 2;
    int32_t start_x = 1, start_y = 1;
    IntArray path;
    int32_t path_length = 0, shown = 0;
    bool search = true;
    int32_t held[4] = {0, 0, 0, 0};
    const int32_t pad[4][3] = {{kKeyUp, 0, -1}, {kKeyDown, 0, 1}, {kKeyLeft, -1, 0}, {kKeyRight, 1, 0}};   // up, down, left, right

    SetWindowCaption("Maze path");
    for (;;) {
        for (int32_t d = 0; d < 4; ++d) {
            if (!Fires(pad[d][0], held[d])) continue;
            const int32_t x = start_x + pad[d][1], y = start_y + pad[d][2];
            if (maze(x, y) != kWall) {
                start_x = x;
                start_y = y;
                search = true;
            }
        }
        if (search) {
            path_length = FindPath(maze, path, 0.0f, start_x, start_y, goal_x, goal_y);
            shown = 0;
            search = false;
        }

        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < kColumns; ++x) {
                const float cost = maze(x, y);
                DrawCell(x, y, cost == kWall ? kWallColour : cost == kMud ? kMudColour : kCorridorColour);
            }
        // The path grows from the start by two cells a frame.
        if (shown < path_length) shown = shown + 2 < path_length ? shown + 2 : path_length;
        for (int32_t k = 0; k < shown; ++k) DrawCell(path(k, 0), path(k, 1), kPathColour);
        DrawCell(goal_x, goal_y, kGoalColour);
        DrawCell(start_x, start_y, kStartColour);
        const BasicString status = start_x == goal_x && start_y == goal_y
                                       ? BasicString("Out! Return ends.")
                                       : BasicString("Cells to the goal: ") + FormatNumber(0, 0, static_cast<float>(path_length));
        PrintText(status, kLeft, kTop + kRows * kCell + 6);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();  // after the frame, so that the frame shown is this one
    }
}
