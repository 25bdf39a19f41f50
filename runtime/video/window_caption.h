// The window's caption: start-up names the window after the program ("Lumora"); a game names its own.
#pragma once

#include "text/basic_string.h"

// Sets the title of the window (the icon name stays empty). Before video is open it does nothing.
void SetWindowCaption(const BasicString& caption);
// The title the window has now; empty before video is open.
BasicString GetWindowCaption();
