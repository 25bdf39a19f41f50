// The top-level sequence of a program: settings, start-up, the application, the finish.
#pragma once

// Writes the defaults, starts the runtime, runs ApplicationMain and finishes. Does not return.
void RunProgram();
