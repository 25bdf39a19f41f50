// Sound: a short beep written as a WAV file beside the executable when it is missing, loaded into sound entry
// 0 and played when Z (bit 12) is pressed; X (bit 13) plays it panned quieter. Music works the same way with
// PLAYMUSIC("tune.ogg", 1). Return (bit 8) ends the program.
#include <cstdio>

#include <korvane/korvane.h>

namespace {

// 0.2 s of a 440 Hz square wave, 8-bit mono at 22050 Hz, written through file channel 0.
void WriteBeep(const BasicString& name) {
    const int32_t kRate = 22050, kSamples = kRate / 5;
    if (OpenFileChannel(0, name, 0) == 0) return;
    WriteText(0, "RIFF");
    WriteLong(0, 36 + kSamples);
    WriteText(0, "WAVEfmt ");
    WriteLong(0, 16);
    WriteWord(0, 1);       // PCM
    WriteWord(0, 1);       // one channel
    WriteLong(0, kRate);   // samples per second
    WriteLong(0, kRate);   // bytes per second
    WriteWord(0, 1);       // bytes per sample
    WriteWord(0, 8);       // bits per sample
    WriteText(0, "data");
    WriteLong(0, kSamples);
    for (int32_t i = 0; i < kSamples; ++i) WriteByte(0, (i * 440 * 2 / kRate) % 2 == 0 ? 176 : 80);
    CloseFileChannel(0);
}

}  // namespace

void ApplicationMain() {
    SetWindowCaption("Sound");
    const BasicString kBeep("beep.wav");
    if (FileExists(kBeep) == 0) WriteBeep(kBeep);
    LoadSound(kBeep, 0, 1);
    bool z_was_held = false, x_was_held = false;
    for (;;) {
        const bool z_held = KeyState(kKeyZ) != 0, x_held = KeyState(kKeyX) != 0;
        // A press plays once: the sound starts when the button goes down, not at every frame it is held.
        if (z_held && !z_was_held) printf("played on handle %d\n", static_cast<int>(PlaySound(0, 0.0f, 1.0f)));
        if (x_held && !x_was_held) printf("played on handle %d\n", static_cast<int>(PlaySound(0, -1.0f, 0.3f)));
        z_was_held = z_held;
        x_was_held = x_held;

        PrintText("Sound", 8, 8);
        PrintText(FileExists(kBeep) != 0 ? "beep.wav is beside the program" : "beep.wav could not be written", 8,
                  30);
        FillRectangle(40, 80, 100, 60, z_held ? Rgb(255, 160, 0) : Rgb(60, 40, 20));
        PrintText("Z: full", 60, 106);
        FillRectangle(180, 80, 100, 60, x_held ? Rgb(0, 160, 255) : Rgb(20, 40, 60));
        PrintText("X: quiet", 200, 106);
        PrintText("return: end", 8, 224);
        PresentFrame();
        if (KeyState(kKeyReturn)) EndProgram();
    }
}
