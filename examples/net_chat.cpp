// A two-player chat over a game session. One handheld hosts, the other joins:
//     example_net_chat host [port]
//     example_net_chat join HOST [port]
// The button on bit 12 (Z on a keyboard) says "hello!", the one on bit 13 (X) says "good game"; the return
// button ends the program. The last lines of the conversation fill the screen and go to standard output.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include <korvane/korvane.h>

namespace {

std::deque<std::string> g_lines;

void Say(const std::string& line) {
    printf("%s\n", line.c_str());
    fflush(stdout);
    g_lines.push_back(line);
    if (g_lines.size() > 12) g_lines.pop_front();
}

bool g_hosting = false;

// "host [port]" or "join HOST [port]" after the program's own name on the command line; false when it is
// neither, or the session did not start.
bool StartSession() {
    char role[16] = {}, host[256] = {};
    int port = 0;
    const BasicString command_line = GetCommandLine();
    const char* line = command_line.c_str();
    if (sscanf(line, "%*s %15s", role) != 1) return false;
    if (strcmp(role, "host") == 0) {
        sscanf(line, "%*s %*s %d", &port);
        g_hosting = true;
        return HostSession(port) == 1;
    }
    if (strcmp(role, "join") == 0 && sscanf(line, "%*s %*s %255s %d", host, &port) >= 1)
        return JoinSession(BasicString(host), port) == 1;
    return false;
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Chat");
    if (!StartSession()) {
        puts("usage: example_net_chat host [port] | join HOST [port]  (or the session could not start)");
        EndProgram();
    }
    char name[32];
    snprintf(name, sizeof(name), "player-%d", g_hosting ? 1 : 2);
    const int32_t me = CreatePlayer(BasicString(name));
    if (me == 0) {
        puts("the host gave no player id");
        EndProgram();
    }
    Say(std::string("you are ") + name + ", id " + std::to_string(me));
    int32_t held_before = 0;
    for (;;) {
        if (KeyState(kKeyReturn)) EndProgram();
        // One message per press, not one per frame while the button is held.
        const int32_t held = (KeyState(kKeyZ) ? 1 : 0) | (KeyState(kKeyX) ? 2 : 0);
        const int32_t pressed = held & ~held_before;
        held_before = held;
        if (pressed & 1) SendText(me, 0, BasicString("hello!"));
        if (pressed & 2) SendText(me, 0, BasicString("good game"));
        if (pressed) Say(std::string("me: ") + (pressed & 1 ? "hello!" : "good game"));
        for (BasicString text = ReceiveText(me); !text.empty(); text = ReceiveText(me))
            Say(std::to_string(LastSender()) + ": " + text.c_str());
        if (!IsSessionRunning()) {
            Say("the session has ended");
            EndProgram();
        }
        int32_t glyph_width, glyph_height;
        GetFontSize(glyph_width, glyph_height);
        float y = 4;
        for (const std::string& line : g_lines) {
            PrintText(BasicString(line.c_str()), 4, y);
            y += static_cast<float>(glyph_height + 2);
        }
        PresentFrame();
    }
}
