// The process's command line: every argument, argument zero included, each followed by one blank.
#pragma once

#include "text/basic_string.h"

extern BasicString CommandLine;

// Builds CommandLine from the process arguments: each argument followed by one blank.
void BuildCommandLine(int argc, char** argv);
BasicString GetCommandLine();
