// The window caption, through SDL.
#include "video/window_caption.h"

#include <SDL.h>

void SetWindowCaption(const BasicString& caption) {
    // Without a video surface there is no window to name, so nothing is sent to SDL.
    if (SDL_GetVideoSurface() == nullptr) return;
    SDL_WM_SetCaption(caption.c_str(), "");
}

BasicString GetWindowCaption() {
    if (SDL_GetVideoSurface() == nullptr) return BasicString();
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    // A null title from SDL becomes an empty string, so callers never get a null pointer.
    return BasicString(title != nullptr ? title : "");
}
