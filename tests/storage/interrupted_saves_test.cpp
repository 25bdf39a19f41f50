// Saves killed half-way: the fresh file a killed save leaves beside the saved file is removed by the next save
// of that file, and nothing else in the folder is touched.
#include <dirent.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "files/directories.h"
#include "files/ini_files.h"
#include "files/line_files.h"
#include "storage/storage_fixtures.h"

namespace {

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* directory = opendir(folder.c_str())) {
        while (dirent* entry = readdir(directory))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.insert(entry->d_name);
        closedir(directory);
    }
    return names;
}

using InterruptedSaves = StorageFolderTest;

TEST_F(InterruptedSaves, TheNextSaveOfAFileRemovesWhatKilledSavesOfItLeft) {
    struct Case {
        const char* kind;
        std::string saved;  // the file the save replaces
        std::function<void()> save;
    };
    const std::string long_name = std::string(250, 'n') + ".ini";  // too long for a suffix of its own
    const Case cases[] = {
        {"INI file", "settings.ini",
         [] {
             IniTable table;
             LoadIniTable(table, "settings.ini");
             WriteIniValue(table, "Video", "mode", "2");
             SaveIniTable(table);
         }},
        {"INI file with a long name", long_name,
         [&] {
             IniTable table;
             LoadIniTable(table, long_name.c_str());
             WriteIniValue(table, "Video", "mode", "2");
             SaveIniTable(table);
         }},
        {"line file", "lines.txt",
         [] {
             auto store = std::make_unique<LineFile>();
             SwitchLineFile(*store, "lines.txt");
             strcpy(store->lines[1], "second");
             store->last_line = 1;
             store->changed = 1;
             WriteBackLineFile(*store);
         }},
        {"copy", "copy.bin", [] { CopyFile("source.bin", "copy.bin"); }},
    };
    for (const Case& c : cases) {
        WriteWholeFile(File(c.saved), "[Video]\r\nmode=1\r\n");
        WriteWholeFile(File("source.bin"), "copied bytes");
        // Files whose names only look alike stay.
        const std::set<std::string> bystanders = {"settings.ini.backup", "other.ini", "lines.txt.old1"};
        for (const std::string& name : bystanders) WriteWholeFile(File(name), "keep");
        std::set<std::string> before = bystanders;
        before.insert(c.saved);
        before.insert("source.bin");

        // Three saves killed while they write.
        for (int i = 0; i < 3; ++i) {
            const ProcessResult killed = RunInChild([&] {
                StorageFiles().write = [](const void*, size_t, FILE*) -> size_t {
                    raise(SIGKILL);
                    return 0;
                };
                c.save();
            });
            ASSERT_EQ(killed.signal, SIGKILL) << c.kind;
        }
        // Each killed save already removed what the one before it left: one fresh file is left over.
        EXPECT_EQ(FolderEntries(path()).size(), before.size() + 1) << c.kind;

        OutputCapture capture;
        c.save();
        capture.Finish();
        EXPECT_EQ(FolderEntries(path()), before) << c.kind;
        for (const std::string& name : bystanders) EXPECT_EQ(ReadWholeFile(File(name)), "keep") << c.kind << " " << name;
        for (const std::string& name : FolderEntries(path())) unlink(File(name).c_str());
    }
}

}  // namespace
