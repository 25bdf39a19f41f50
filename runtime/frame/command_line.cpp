// The command line, joined once at entry.
#include "frame/command_line.h"

BasicString CommandLine;

void BuildCommandLine(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        CommandLine.Append(argv[i]);
        CommandLine.Append(" ");
    }
}

BasicString GetCommandLine() { return CommandLine; }
