// Allocations that fail while a program runs. The mode (first argument) says which:
//   throw  the application's own code gets std::bad_alloc from an allocation and does not catch it;
//   text   a text is asked to hold 0x7FFFFFF0 bytes;
//   save   a 2048 x 2048 picture is saved (as the file named by the second argument) when memory is short:
//          the address space is limited to what the program uses plus 14 MiB (or, under the address
//          sanitizer, which reserves far more address space, by the allocation limit the test sets).
// Every one must end as runtime error 7 through the normal finish; "returned" means it did not.
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "frame/command_line.h"
#include "frame/program.h"
#include "video/image_files.h"
#include "video/sprite.h"

namespace {

void LimitAddressSpaceToCurrentPlus(unsigned long megabytes) {
#if !defined(__SANITIZE_ADDRESS__)
    unsigned long pages = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
        fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096u + megabytes * 1024u * 1024u;
    const struct rlimit bounds = {limit, limit};
    setrlimit(RLIMIT_AS, &bounds);
#else
    (void)megabytes;
#endif
}

}  // namespace

void ApplicationMain() {
    g_startup_settings.debug_mode = 1;
    SetSourcePosition(3, 12);
    const char* mode = CommandLine.c_str();
    if (strstr(mode, " throw ") != nullptr) {
        throw std::bad_alloc();
    } else if (strstr(mode, " text ") != nullptr) {
        BasicString text;
        text.Reserve(0x7FFFFFF0u);
    } else if (const char* save = strstr(mode, " save ")) {
        char name[512] = {0};
        sscanf(save + 6, "%511s", name);
        CaptureSprite(5, 0, 0, 2048, 2048);
        LimitAddressSpaceToCurrentPlus(14);
        printf("saved %d\n", SaveSpriteImage(BasicString(name), 5));
    }
    printf("returned\n");
}
