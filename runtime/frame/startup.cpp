// Start-up sequence.
#include "frame/startup.h"

#include <SDL.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/pack_source.h"
#include "frame/finish.h"
#include "frame/program.h"
#include "frame/system_calls.h"
#include "frame/timing.h"
#include "input/input_device.h"
#include "net/net_session.h"
#include "rasterizer/pipeline.h"
#include "scene3d/scene.h"
#include "sound/sound_device.h"
#include "text/random.h"
#include "video/font.h"
#include "video/frame_hashes.h"
#include "video/pacing.h"
#include "video/screen.h"
#include "video/video_context.h"

// The caption given to RuntimeStartup, stored only once the video has opened.
BasicString ProgramCaption;

namespace {
constexpr uint32_t kPathBufferSize = 1024;
// Below kPathBufferSize, so the terminator written after a full read still lands inside the
// reserved buffer.
constexpr size_t kLinkReadLimit = 512;

// The random seed: KORVANE_SEED when it holds a whole number (for runs that must repeat), else the clock.
int32_t StartupSeed() {
    // Example: "42" gives 42; "42x" leaves end on 'x', and "9999999999" lies outside the int32
    // range, so both fall back to the clock.
    const char* text = getenv("KORVANE_SEED");
    if (text != nullptr && text[0] != 0) {
        char* end = nullptr;
        // Cleared first so that an out-of-range value is told apart by the ERANGE strtoll leaves.
        errno = 0;
        const long long seed = strtoll(text, &end, 10);
        if (errno == 0 && *end == 0 && seed >= INT32_MIN && seed <= INT32_MAX) return static_cast<int32_t>(seed);
        printf("KORVANE_SEED \"%s\" is not a whole number: the seed comes from the clock\n", text);
    }
    return static_cast<int32_t>(GetTimerAll());
}
}  // namespace

// The first of three sources that yields a path wins: the /proc link to the running executable,
// then the real path of the variable _, then "./".
void LocateExecutable(BasicString& path) {
    path.Reserve(kPathBufferSize, false);
    path.SetLength(0);
    char link[64];
    snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(getpid()));
    const ssize_t count = System().read_link(link, path.data(), kLinkReadLimit);
    // A link that fills the whole read may have been cut short; it is not trusted as a path.
    bool found = count > 0 && static_cast<size_t>(count) < kLinkReadLimit;
    if (found) {
        // readlink writes no terminator, so one is put after the count bytes it returned.
        path.data()[count] = 0;
    } else {
        path.data()[0] = 0;
        const char* underscore = getenv("_");
        char resolved[PATH_MAX];
        if (underscore != nullptr && underscore[0] != 0 && realpath(underscore, resolved) != nullptr &&
            strlen(resolved) < kPathBufferSize) {
            memcpy(path.data(), resolved, strlen(resolved) + 1);
            found = true;
        }
    }
    // CutToDirectory turns "./" into "." (last slash at index 1), so changing to it stays in the
    // current directory.
    if (!found) memcpy(path.data(), "./", 3);
    path.UpdateLength();
}

// Example: "/mnt/sd/game.gpe" becomes "/mnt/sd", and "/game" becomes empty; a path with no slash
// or backslash is left as it is.
void CutToDirectory(BasicString& path) {
    for (int32_t i = static_cast<int32_t>(path.length()) - 1; i >= 0; --i) {
        if (path.c_str()[i] == '/' || path.c_str()[i] == '\\') {
            path.SetLength(i);
            return;
        }
    }
}

int RuntimeStartup(const char* caption) {
    System().run_shell("clear");
    // The finish goes in first so that any runtime error raised during the rest of start-up ends
    // through it.
    InstallFinish();
    InstallStopSignalHandlers();
    UseFixedClockIfAsked();
    InstallIdleFramePacer(PaceIdleVideoFrame);
    SDL_Init(SDL_INIT_TIMER);

    puts("Init GFX");
    // The 3D pipeline allocates its batches and draw lists as they grow; running out is runtime error 7.
    SetPipelineAllocationFailureHandler([] { RaiseRuntimeError(kErrorChannelNumberOrAllocation); });
    g_video_context = new RevuDIVavuduri();
    if (!g_video_context->OpenVideo(g_startup_settings.screen_width, g_startup_settings.screen_height,
                                    g_startup_settings.frame_rate))
        return 0;
    ProgramCaption = caption;
    SeedRandom(StartupSeed());

    puts("Init Network");
    CreateNetSession();
    // Built on the video context, which must already exist.
    g_scene3d = new Dovadaza3D(g_video_context);

    puts("Init Input");
    CreateInputDevice();

    puts("Init Sound");
    CreateSoundDevice();
    CreateSoundTable();

    puts("Init Window");
    SetFullscreenFlag(g_startup_settings.fullscreen != 0);
    OpenButtonDevice();
    OpenFrameRecords();
    SDL_WM_SetCaption(caption, "");
    if (g_startup_settings.grab_input) SDL_WM_GrabInput(SDL_GRAB_ON);
    SetFont(0);

    BasicString path;
    LocateExecutable(path);
    CreatePackSources();
    // The executable itself is named as the pack file before its path is cut down to the
    // directory.
    SetPackFile(path.c_str());
    CutToDirectory(path);
    // Relative file names from here on resolve next to the executable.
    System().change_directory(path.c_str());

    ClearBackground();
    ResetFrameTimers();
    g_video_context->PresentAndPace();
    SetViewport(0, 0, 0, 0);

    int32_t screen_width, screen_height;
    GetScreenSize(screen_width, screen_height);
    LoadFont(BasicString(), 0);
    int32_t glyph_width, glyph_height;
    GetFontSize(glyph_width, glyph_height);
    const BasicString loading("Loading...");
    // Centres the text: on 320 by 240 with 8-pixel glyphs, the 10 characters give x = (320 - 80) *
    // 0.5 = 120 and y = (240 - 8) * 0.5 = 116.
    const float x = static_cast<float>(screen_width - static_cast<int32_t>(loading.length()) * glyph_width) * 0.5f;
    const float y = static_cast<float>(screen_height - glyph_height) * 0.5f;
    PrintText(loading, x, y);
    PresentFrame();

    BasicString font_path;
    // The PNG is tried before the BMP; when the general pack has neither, the font loaded earlier
    // stays.
    if (RequestFile(*g_general_pack, BasicString("smalfont.png"), font_path, 1)) {
        LoadFont(font_path, 0);
    } else if (RequestFile(*g_general_pack, BasicString("smalfont.bmp"), font_path, 1)) {
        LoadFont(font_path, 0);
    }
    SetFont(0);

    // Reset again so that GetTimerAll counts from the end of start-up, not from before the loading
    // screen.
    ResetFrameTimers();
    StartFrameNumbers();
    if (g_input_device != nullptr) g_input_device->cursor_flag = g_startup_settings.grab_input == 0 ? 1 : 0;
    // The launcher is stopped here; the finish starts it again when the program ends.
    System().run_shell("killall -9 gp2xmenu");
    puts("Init Finalized");
    return 0;
}
