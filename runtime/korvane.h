// Korvane in one include: every command family of the runtime.
//
//     #include <korvane/korvane.h>
//
//     void ApplicationMain() {              // the runtime provides main and starts everything first
//         SetWindowCaption("My game");
//         for (;;) {
//             if (KeyState(kKeyReturn)) EndProgram();
//             FillRectangle(150, 110, 20, 20, Rgb(255, 255, 0));
//             PresentFrame();
//         }
//     }
//
// The list of headers is gathered from the runtime's folders when the runtime is built, so it always holds
// every public header. docs/commands.md lists the commands by family, with the header of each.
#pragma once

#include "korvane_public_headers.h"
