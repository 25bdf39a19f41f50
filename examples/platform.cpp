// Platform: what the machine says about itself, the battery, the command line, and a shell command whose
// answer is shown. On a desktop the handheld's devices are missing, so the battery reads 0 and the drive
// identity "NO_DATA" (KORVANE_DEVROOT can name a folder of stand-ins). The time and the build stamp change
// from run to run and go to the log. Return (bit 8) ends the program.
#include <cstdio>

#include <korvane/korvane.h>

namespace {

BasicString Info(const char* key) {
    BasicString asked(key);
    return PlatformInfo(asked);
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Platform");
    printf("time: %s, runtime built %s\n", Info("TIME").c_str(), BuildStamp().c_str());
    printf("command line: [%s]\n", GetCommandLine().c_str());

    BasicString command("echo from the shell");
    float status = 0;
    ShellCommand(command, 1, status);
    printf("shell command ended with %g\n", static_cast<double>(status));

    for (;;) {
        PrintText("Platform", 8, 8);
        PrintText(BasicString("platform: ") + Info(""), 8, 30);
        PrintText(BasicString("device: ") + Info("device"), 8, 44);
        PrintText(BasicString("drive: ") + Info("ID"), 8, 58);
        PrintText(BasicString("battery: ") + BatteryLevel() + " %", 8, 72);
        PrintText(BasicString("shell command status: ") + status, 8, 86);
        PrintText("return: end", 8, 224);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
