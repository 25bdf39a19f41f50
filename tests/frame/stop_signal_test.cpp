// Ctrl-C and `timeout` end any program normally, through the finish (which here starts the tests' stand-in
// launcher, whose status 77 shows that the finish ran): a program that only asks for keys, one that presents
// frames, and one that only sleeps. Without a button device the read error is printed at most once a second.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "support/process_runner.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

TEST(StopSignals, InterruptAndTerminateEndAnyProgramThroughTheFinish) {
    struct Case {
        const char* signal;
        const char* mode;
    };
    const Case cases[] = {{"INT", "keys"}, {"TERM", "keys"}, {"TERM", "frames"}, {"INT", "sleep"}};
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const std::string program = folder.File("probe");
        CopyFileTo(TestProgramPath("run_probe"), program);
        CopyFileTo(TestProgramPath("launcher_stub"), folder.File("gp2xmenu"));
        const std::string log = folder.File("launcher.log");
        // timeout keeps the program's own status; 124 or a signal would mean it did not end by itself.
        std::vector<std::string> command = {"/usr/bin/timeout", "--preserve-status", "-s", c.signal, "2"};
        for (const std::string& word : TargetCommand({program})) command.push_back(word);
        const ProcessResult result =
            RunProgram(command,
                       {"KORVANE_PROBE=" + std::string(c.mode), "KORVANE_GPIO=", "TERM=", "SDL_VIDEODRIVER=dummy",
                        "SDL_AUDIODRIVER=dummy", "KORVANE_LAUNCHER_LOG=" + log},
                       folder.path(), 30);
        const std::string what = std::string(c.signal) + " " + c.mode;
        EXPECT_EQ(result.exit_status, 77) << what << "\n" << result.output.substr(0, 2000) << result.errors;
        EXPECT_NE(result.output.find("running\n"), std::string::npos) << what;
        EXPECT_EQ(ReadWholeFile(log), "gp2xmenu " + folder.path() + "\n") << what;
        // Two seconds of reads without a device: the first failure and about one message a second.
        EXPECT_LE(Occurrences(result.output, "GPIO READ ERROR"), 4u) << what;
    }
}

// The same signal twice at once is one request (timeout signals the program, then its whole process group);
// a program that never looks at the runtime is ended the signal's default way by a second signal later.
TEST(StopSignals, ARepeatedSignalIsOneRequestUnlessTheProgramNeverLooks) {
    struct Case {
        const char* mode;
        const char* pause;  // between the two signals
        std::string status;
    };
    const Case cases[] = {{"keys", "0", "status=77"}, {"frames", "0", "status=77"}, {"busy", "3", "status=143"}};
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const std::string program = folder.File("probe");
        CopyFileTo(TestProgramPath("run_probe"), program);
        CopyFileTo(TestProgramPath("launcher_stub"), folder.File("gp2xmenu"));
        const std::string pause = c.pause[0] == '0' ? "" : std::string(" sleep ") + c.pause + ";";
        // In a cross build the program runs under the emulator, which passes the signals on to it.
        const std::string script = TargetEmulator() + " '" + program + "' & pid=$!; sleep 1; kill -TERM $pid;" + pause +
                                   " kill -TERM $pid; wait $pid; echo status=$?";
        const ProcessResult result =
            RunProgram({"/bin/sh", "-c", script},
                       {"KORVANE_PROBE=" + std::string(c.mode), "KORVANE_GPIO=", "TERM=", "SDL_VIDEODRIVER=dummy",
                        "SDL_AUDIODRIVER=dummy", "KORVANE_LAUNCHER_LOG=" + folder.File("launcher.log")},
                       folder.path(), 30);
        EXPECT_NE(result.output.find(c.status + "\n"), std::string::npos) << c.mode << "\n" << result.output.substr(0, 2000);
    }
}

}  // namespace
