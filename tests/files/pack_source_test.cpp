// The pack readers: requests that end on disk, in the pack (memory files and temporary files), and packs
// that are damaged or hostile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "files/memory_file.h"
#include "files/pack_source.h"
#include "files_fixtures.h"

namespace {

// A pack reader test: the working directory is an empty scratch folder, temporary files go to a folder of
// their own (TMPDIR), and the two readers exist.
class PackSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into saved_tmpdir_ at once, because a later setenv may overwrite the
        // storage getenv points to.
        const char* tmpdir = getenv("TMPDIR");
        had_tmpdir_ = tmpdir != nullptr;
        if (had_tmpdir_) saved_tmpdir_ = tmpdir;
        // Temporary files go to a folder inside the scratch folder, and TMPDIR points there before
        // the readers are created.
        temporary_folder_ = scratch_.File("extracted");
        mkdir(temporary_folder_.c_str(), 0700);
        setenv("TMPDIR", temporary_folder_.c_str(), 1);
        CreatePackSources();
    }
    void TearDown() override {
        // The readers are released first, which deletes any temporary file they still hold. TMPDIR
        // is then put back, or removed if it was unset, so later tests see the environment they
        // started with.
        ReleasePackSources();
        if (had_tmpdir_) {
            setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    // Puts the pack into a file and gives it to the readers.
    void UsePackFile(const std::string& bytes) {
        WriteWholeFile(scratch_.File("program"), bytes);
        SetPackFile(scratch_.File("program").c_str());
    }
    // Puts the pack into a block of exactly its size (so that any read past it is caught) and names it.
    void UsePackMemory(const std::string& bytes) {
        // memory_pack_ keeps the block alive until the next UsePackMemory or the fixture's end.
        // The readers get only a name that carries its address and size.
        memory_pack_.reset(new uint8_t[bytes.size() + 1]);
        memcpy(memory_pack_.get(), bytes.data(), bytes.size());
        SetPackFile(MemoryFileName(memory_pack_.get(), static_cast<uint32_t>(bytes.size())).c_str());
    }

    // The bytes a memory file name addresses.
    static std::string MemoryBytes(const BasicString& name) {
        MemoryFile file;
        // ParseMemoryFileName turns the name back into an address and a size. Copying them into a
        // std::string lets empty entries and exact byte contents be compared.
        EXPECT_TRUE(ParseMemoryFileName(name.c_str(), file)) << name.c_str();
        return std::string(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size));
    }

    ScratchFolder scratch_;
    std::string temporary_folder_;
    std::unique_ptr<uint8_t[]> memory_pack_;
    bool had_tmpdir_ = false;
    std::string saved_tmpdir_;
};

// kFront stands for the program bytes that the pack follows, so entries never start at byte 0.
const std::string kFront = "\x7f" "ELF and the rest of a program";
const std::string kLevel = "level one\nrow 2\n";

// This covers both storage forms, each with the directory offset counted from the end or from the
// start. MakePack's third argument chooses how the offset is counted.
enum class PackPlace { kFileFromEnd, kFileFromStart, kMemoryFromEnd, kMemoryFromStart };

class PackPlaceTest : public PackSourceTest, public ::testing::WithParamInterface<PackPlace> {
protected:
    void Use(const std::string& front, const std::vector<std::pair<std::string, std::string>>& files) {
        const PackPlace place = GetParam();
        const bool from_end = place == PackPlace::kFileFromEnd || place == PackPlace::kMemoryFromEnd;
        // The same pack bytes are built for each form, and only the way the readers get them
        // differs.
        const std::string pack = MakePack(front, files, from_end);
        if (place == PackPlace::kFileFromEnd || place == PackPlace::kFileFromStart) {
            UsePackFile(pack);
        } else {
            UsePackMemory(pack);
        }
    }
};

TEST_P(PackPlaceTest, FindsAnEntryByItsBaseNameIgnoringCase) {
    Use(kFront, {{"title.png", "not this one"}, {"level1.txt", kLevel}, {"z", ""}});
    BasicString out;
    StdoutCapture capture;
    // The disk is tried first with the name as given, and its failure is printed. The pack is then
    // searched by the base name Level1.TXT, ignoring case, which matches level1.txt.
    ASSERT_EQ(RequestFile(*g_general_pack, "levels/Level1.TXT", out, 1), 1);
    EXPECT_EQ(capture.Finish(), "request: fopen(\"levels/Level1.TXT\", \"rb\") failed\n");
    EXPECT_EQ(strncmp(out.c_str(), "mem://", 6), 0);
    EXPECT_EQ(MemoryBytes(out), kLevel);
    MemoryFile file;
    ASSERT_TRUE(ParseMemoryFileName(out.c_str(), file));
    // The returned name addresses the reader's own memory_block, so the bytes stay valid until
    // that reader releases the block.
    EXPECT_EQ(file.data, g_general_pack->memory_block);

    // A backslash also ends the folder part; an empty entry still has an address.
    ASSERT_EQ(RequestFile(*g_general_pack, "data\\Z", out, 1), 1);
    EXPECT_EQ(MemoryBytes(out), "");
    // An empty entry still leaves the reader holding a block.
    EXPECT_NE(g_general_pack->memory_block, nullptr);
}

// Every PackPlaceTest test runs four times, once per storage form.
INSTANTIATE_TEST_SUITE_P(AllForms, PackPlaceTest,
                         ::testing::Values(PackPlace::kFileFromEnd, PackPlace::kFileFromStart,
                                           PackPlace::kMemoryFromEnd, PackPlace::kMemoryFromStart));

TEST_F(PackSourceTest, OnlyWholeNamesMatch) {
    // level1.txtx is longer than the request and evel1.txt is shorter, so neither matches
    // level1.txt. LEVEL1 is an exact match, ignoring case, for level1.
    UsePackFile(MakePack(kFront, {{"level1.txtx", "longer"}, {"evel1.txt", "shorter"}, {"level1", "prefix"}}, true));
    BasicString out;
    StdoutCapture capture;
    EXPECT_EQ(RequestFile(*g_general_pack, "level1.txt", out, 1), 0);
    EXPECT_STREQ(out.c_str(), "");
    ASSERT_EQ(RequestFile(*g_general_pack, "LEVEL1", out, 1), 1);
    EXPECT_EQ(MemoryBytes(out), "prefix");
}

TEST_F(PackSourceTest, FilesOnDiskAndMemoryNamesComeBackUnchanged) {
    UsePackFile(MakePack(kFront, {{"level1.txt", "from the pack"}}, true));
    // A file on disk wins over a pack entry of the same name, and memory_block stays null because
    // the pack was never read.
    WriteWholeFile("level1.txt", "from the disk");
    BasicString out;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_general_pack, "Level1.TXT", out, 1), 1);
    EXPECT_STREQ(out.c_str(), "Level1.TXT");  // the opener corrects the case again
    EXPECT_EQ(g_general_pack->memory_block, nullptr);
    ASSERT_EQ(RequestFile(*g_general_pack, "mem://       4.    1000", out, 1), 1);
    EXPECT_STREQ(out.c_str(), "mem://       4.    1000");
    EXPECT_EQ(capture.Finish(), "");
}

TEST_F(PackSourceTest, MissingFilesAndEmptyNamesGiveNothing) {
    UsePackFile(MakePack(kFront, {{"level1.txt", kLevel}}, true));
    // out starts as "stale" to show that a failed request empties it.
    BasicString out("stale");
    StdoutCapture capture;
    EXPECT_EQ(RequestFile(*g_general_pack, "", out, 1), 0);
    EXPECT_STREQ(out.c_str(), "");
    EXPECT_EQ(RequestFile(*g_general_pack, "nothing.txt", out, 1), 0);
    EXPECT_STREQ(out.c_str(), "");
    // Only nothing.txt prints a message, so an empty name fails before any fopen. A missing entry
    // leaves the reader enabled.
    EXPECT_EQ(capture.Finish(), "request: fopen(\"nothing.txt\", \"rb\") failed\n");
    EXPECT_EQ(g_general_pack->enabled, 1);
}

TEST_F(PackSourceTest, EachRequestReleasesWhatTheLastOneGave) {
    UsePackFile(MakePack(kFront, {{"a.txt", "first"}, {"b.txt", "second"}}, true));
    BasicString first, second;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_general_pack, "a.txt", first, 1), 1);
    ASSERT_EQ(RequestFile(*g_general_pack, "b.txt", second, 1), 1);
    EXPECT_EQ(MemoryBytes(second), "second");
    // The other reader keeps its own.
    ASSERT_EQ(RequestFile(*g_music_pack, "a.txt", first, 1), 1);
    // The music reader's request does not disturb the block behind second, so each reader holds
    // its own block.
    EXPECT_EQ(MemoryBytes(second), "second");
    EXPECT_EQ(MemoryBytes(first), "first");
    EXPECT_EQ(RequestFile(*g_general_pack, "c.txt", second, 1), 0);
    // Even a failed request releases the general reader's block, while the music reader keeps its
    // own.
    EXPECT_EQ(g_general_pack->memory_block, nullptr);
    EXPECT_NE(g_music_pack->memory_block, nullptr);
}

// This is declared here because the tests below use it before its definition.
std::string BoomPack(std::string* sound);

// A loader handed a name that the same reader gave out (start-up passes the font it found to LoadFont,
// which requests it again) still reads the bytes: requesting the reader's own name keeps what it holds.
TEST_F(PackSourceTest, RequestingTheNameTheReaderGaveOutKeepsItsBytes) {
    std::string sound;
    UsePackFile(MakePack(kFront, {{"level1.txt", kLevel}}, true));
    BasicString first, again;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_general_pack, "level1.txt", first, 1), 1);
    const uint8_t* block = g_general_pack->memory_block;
    ASSERT_EQ(RequestFile(*g_general_pack, first, again, 1), 1);
    EXPECT_STREQ(again.c_str(), first.c_str());
    // Requesting the reader's own name returns the same name and keeps the same block, with no new
    // read.
    EXPECT_EQ(g_general_pack->memory_block, block);
    EXPECT_EQ(MemoryBytes(again), kLevel);
    // A name into the middle of the block is the reader's too.
    const BasicString inside = MemoryFileName(block + 6, 4);
    ASSERT_EQ(RequestFile(*g_general_pack, inside, again, 1), 1);
    EXPECT_EQ(MemoryBytes(again), "one\n");
    // Any other request releases the block as before.
    EXPECT_EQ(RequestFile(*g_general_pack, "c.txt", again, 1), 0);
    EXPECT_EQ(g_general_pack->memory_block, nullptr);

    // The same for the temporary file a sound request wrote.
    UsePackFile(BoomPack(&sound));
    // A last argument of 0 asks for a temporary file instead of a memory name, as the sound tests
    // below show.
    ASSERT_EQ(RequestFile(*g_general_pack, "boom.wav", first, 0), 1);
    ASSERT_EQ(RequestFile(*g_general_pack, first, again, 0), 1);
    EXPECT_STREQ(again.c_str(), first.c_str());
    EXPECT_EQ(ReadWholeFile(again.c_str()), sound);
}

TEST_F(PackSourceTest, TemporaryNamesTakeTheirLettersFromTheLowBytes) {
    struct Case {
        int32_t offset, stored;
        const char* expected;
    };
    const Case cases[] = {
        {300, 1000, "/mnt/sd/sbxSYboom.wav"},
        {0, 25, "/mnt/sd/sbxAZboom.wav"},
        {-100, -1, "/mnt/sd/sbxAVboom.wav"},  // 0x9c = 156 -> 0 -> 'A'; 0xff = 255 -> 21 -> 'V'
        {-2147483647 - 1, 255, "/mnt/sd/sbxAVboom.wav"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TemporaryFileName("/mnt/sd/", c.offset, c.stored, "boom.wav").c_str(), c.expected);
}

TEST_F(PackSourceTest, TemporaryFolderIsTheCardThenTmpdirThenTmp) {
    // plain-file lies in the working directory, the scratch folder, and is a regular file rather
    // than a folder.
    WriteWholeFile("plain-file", "");
    const std::string card = scratch_.path();
    // The card folder is used when it is a directory, and a "/" is added. Otherwise the second
    // argument is used, with one trailing "/" and never two. When the second argument is empty or
    // null, /tmp/ is used.
    EXPECT_EQ(std::string(ChooseTemporaryFolder(card.c_str(), "/elsewhere").c_str()), card + "/");
    EXPECT_STREQ(ChooseTemporaryFolder("/no/such/card/", "/elsewhere").c_str(), "/elsewhere/");
    EXPECT_STREQ(ChooseTemporaryFolder("plain-file", "/elsewhere/").c_str(), "/elsewhere/");
    EXPECT_STREQ(ChooseTemporaryFolder("/no/such/card/", "").c_str(), "/tmp/");
    EXPECT_STREQ(ChooseTemporaryFolder("/no/such/card/", nullptr).c_str(), "/tmp/");
}

// A pack with "boom.wav" stored at offset 300 with a stored size of exactly 1000, offsets from the start.
std::string BoomPack(std::string* sound) {
    // Noise barely compresses; look for a length whose stream is exactly 996 bytes.
    for (size_t length = 900; length <= 996; ++length) {
        // The stored size of 1000 is a four-byte expanded length plus a 996-byte stream. The
        // length is searched for because the size of the noise's stream cannot be set directly.
        const std::string candidate = NoiseBytes(length, 11);
        const std::string stream = LzoStream(candidate);
        if (stream.size() != 996) continue;
        *sound = candidate;
        std::string pack(300, 'p');
        pack += Le32(static_cast<int64_t>(length)) + stream;
        const int64_t directory = static_cast<int64_t>(pack.size());
        // The directory starts at 300 + 4 + 996 = 1300, is counted from the start, and ends at the
        // zero byte.
        pack += DirectoryEntry("boom.wav", 300, 1000) + std::string(1, '\0') + Trailer(directory);
        return pack;
    }
    // When no length gives a 996-byte stream, the empty result makes the caller's ASSERT_FALSE
    // fail.
    return "";
}

TEST_F(PackSourceTest, SoundsAreWrittenToTemporaryFilesThatTheNextRequestDeletes) {
    // A writable /mnt/sd/ would be chosen before TMPDIR, and the path expected below would not
    // match.
    if (access("/mnt/sd/", W_OK) == 0) GTEST_SKIP() << "this machine has a writable /mnt/sd/";
    std::string sound;
    const std::string pack = BoomPack(&sound);
    ASSERT_FALSE(pack.empty());
    UsePackFile(pack);
    BasicString out;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_general_pack, "sfx/BOOM.WAV", out, 0), 1);
    // Offset 300 and stored size 1000 give the letters SY, as in
    // TemporaryNamesTakeTheirLettersFromTheLowBytes.
    const std::string expected = temporary_folder_ + "/sbxSYboom.wav";
    EXPECT_EQ(std::string(out.c_str()), expected);
    EXPECT_STREQ(g_general_pack->temp_file, expected.c_str());
    EXPECT_EQ(g_general_pack->memory_block, nullptr);
    EXPECT_EQ(ReadWholeFile(expected), sound);

    EXPECT_EQ(RequestFile(*g_general_pack, "other.wav", out, 0), 0);
    // The next request, even a failed one, deletes the previous temporary file and empties
    // temp_file.
    EXPECT_NE(access(expected.c_str(), F_OK), 0);
    EXPECT_STREQ(g_general_pack->temp_file, "");
}

TEST_F(PackSourceTest, APlantedLinkUnderTheTemporaryNameIsNeverFollowed) {
    std::string sound;
    UsePackFile(BoomPack(&sound));
    const std::string victim = scratch_.File("victim");
    WriteWholeFile(victim, "precious");
    const std::string name = temporary_folder_ + "/sbxSYboom.wav";
    // The link sits at the exact name that a request for boom.wav will write.
    ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
    BasicString out;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_music_pack, "boom.wav", out, 0), 1);
    EXPECT_EQ(ReadWholeFile(victim), "precious");
    struct stat info;
    ASSERT_EQ(lstat(name.c_str(), &info), 0);
    // The request must replace the link with a regular file holding the sound and leave the file
    // the link pointed to unchanged.
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(ReadWholeFile(name), sound);
}

TEST_F(PackSourceTest, AnUnwritableTemporaryFolderFailsTheRequest) {
    UsePackFile(MakePack(kFront, {{"boom.wav", "sound"}}, true));
    // TMPDIR is changed after the readers were created, yet it still decides where this request
    // writes.
    setenv("TMPDIR", "/no/such/folder", 1);
    BasicString out;
    StdoutCapture capture;
    EXPECT_EQ(RequestFile(*g_general_pack, "boom.wav", out, 0), 0);
    const std::string text = capture.Finish();
    EXPECT_NE(text.find("can't write to file: /no/such/folder/sbx"), std::string::npos) << text;
    EXPECT_STREQ(out.c_str(), "");
    // A failed write leaves neither a name in out nor a temporary file recorded.
    EXPECT_STREQ(g_general_pack->temp_file, "");
}

TEST_F(PackSourceTest, SetPackFileAndShutdownReleaseWhatTheReadersHold) {
    UsePackFile(MakePack(kFront, {{"boom.wav", "sound"}, {"level1.txt", kLevel}}, true));
    BasicString out;
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_music_pack, "boom.wav", out, 0), 1);
    const std::string music_file = out.c_str();
    ASSERT_EQ(RequestFile(*g_general_pack, "level1.txt", out, 1), 1);
    // SetPackFile releases what both readers hold: the music reader's temporary file is deleted
    // and the general reader's block is freed.
    SetPackFile(scratch_.File("program").c_str());
    EXPECT_NE(access(music_file.c_str(), F_OK), 0);
    EXPECT_EQ(g_general_pack->memory_block, nullptr);

    ASSERT_EQ(RequestFile(*g_music_pack, "boom.wav", out, 0), 1);
    ReleasePackSources();
    EXPECT_NE(access(out.c_str(), F_OK), 0);
    EXPECT_EQ(g_music_pack, nullptr);
    // ReleasePackSources runs again here and once more in TearDown, so repeated calls must be
    // harmless.
    ReleasePackSources();
    EXPECT_EQ(g_general_pack, nullptr);
}

TEST_F(PackSourceTest, ReadersWithoutAPackAreDisabledUntilSetPackFile) {
    BasicString out;
    {
        // An empty pack name disables the reader, and requests then fail after the disk attempt.
        SetPackFile("");
        StdoutCapture capture;
        EXPECT_EQ(RequestFile(*g_general_pack, "a.txt", out, 1), 0);
        EXPECT_EQ(g_general_pack->enabled, 0);
    }
    {
        const std::string missing = scratch_.File("no-program");
        SetPackFile(missing.c_str());
        StdoutCapture capture;
        EXPECT_EQ(RequestFile(*g_general_pack, "a.txt", out, 1), 0);
        EXPECT_EQ(capture.Finish(), "request: fopen(\"a.txt\", \"rb\") failed\n"
                                    "request: fopen(\"" + missing + "\", \"rb\") failed\n");
        EXPECT_EQ(g_general_pack->enabled, 0);
        StdoutCapture again;
        EXPECT_EQ(RequestFile(*g_general_pack, "a.txt", out, 1), 0);
        EXPECT_EQ(again.Finish(), "request: fopen(\"a.txt\", \"rb\") failed\n");
    }
    {
        // A name too long to keep is no name: it must not be cut into another file's path.
        SetPackFile(std::string(1024, 'x').c_str());
        EXPECT_STREQ(g_general_pack->pack_name, "");
    }
    // Naming a real pack file enables the reader again.
    UsePackFile(MakePack(kFront, {{"a.txt", "back"}}, true));
    EXPECT_EQ(g_general_pack->enabled, 1);
    StdoutCapture capture;
    ASSERT_EQ(RequestFile(*g_general_pack, "a.txt", out, 1), 1);
    EXPECT_EQ(MemoryBytes(out), "back");
}

TEST_F(PackSourceTest, AFileWithoutTheMagicLeavesTheReaderEnabled) {
    UsePackFile("just a program, no pack at all");
    BasicString out;
    StdoutCapture capture;
    EXPECT_EQ(RequestFile(*g_general_pack, "a.txt", out, 1), 0);
    // A file that opens but lacks the magic does not disable the reader, unlike a pack file that
    // is missing.
    EXPECT_EQ(g_general_pack->enabled, 1);
}

// Packs whose numbers point anywhere: each request fails cleanly, reads nothing outside the pack (the memory
// form is a block of exactly the pack's size), and keeps nothing.
struct HostileCase {
    const char* what;
    std::string bytes;
};

std::vector<HostileCase> HostileCases() {
    const std::string payload = Payload(kLevel);
    const int64_t s = static_cast<int64_t>(payload.size());
    const std::string front(20, 'f');
    // front, payload, then the directory at 20 + s; the directory entries are given by each case.
    auto from_start = [&](const std::string& entries) {
        return front + payload + entries + Trailer(20 + s);
    };
    // One entry takes a length byte, the five letters of x.bin, and eight bytes for its offset and
    // stored size.
    const int64_t entry_size = 1 + 5 + 8;
    // total is the length of a from_end pack: 20 bytes of front, the payload, one entry, the end
    // marker and a seven-byte trailer.
    const int64_t total = 20 + s + entry_size + 1 + 7;
    auto from_end = [&](int64_t offset, int64_t stored) {
        return front + payload + DirectoryEntry("x.bin", offset, stored) + std::string(1, '\0') +
               Trailer(-(entry_size + 1 + 7));
    };
    const std::string end = std::string(1, '\0');
    // Some worked values: 20 bytes of front plus a 7-byte trailer make 27, the pack's whole
    // length. Counting back -total - 1 lands one byte before byte 0. An offset of -8 leaves 8
    // bytes for an s-byte payload. The expanded-length cases overwrite the four bytes at 20, the
    // payload's length prefix. 256 << 20 | 1 is one byte above 256 MiB.
    std::vector<HostileCase> cases = {
        {"shorter than the trailer", "bX" + Le32(0)},
        {"directory beyond the end", from_start("") .substr(0, 20 + static_cast<size_t>(s)) + Trailer(1 << 30)},
        {"directory at the trailer's end", front + Trailer(27)},
        {"directory before the start", front + Trailer(-1000)},
        {"directory offset INT32_MIN", front + Trailer(INT32_MIN)},
        {"no end marker: the name length runs out", from_start(DirectoryEntry("y.bin", 20, s))},
        {"name running past the end", front + payload + std::string(1, '\xff') + "x.bin" + Trailer(20 + s)},
        {"directory inside the trailer", front + payload + Trailer(-4)},  // its name length is D's own 0xfc
        {"stored size beyond the end", from_start(DirectoryEntry("x.bin", 20, s + 1000) + end)},
        {"stored size INT32_MAX", from_start(DirectoryEntry("x.bin", 20, INT32_MAX) + end)},
        {"stored size below four", from_start(DirectoryEntry("x.bin", 20, 3) + end)},
        {"negative stored size", from_start(DirectoryEntry("x.bin", 20, -4) + end)},
        {"negative offset counted from the start", from_start(DirectoryEntry("x.bin", -20, s) + end)},
        {"offset beyond the end", from_start(DirectoryEntry("x.bin", 1 << 30, s) + end)},
        {"offset counted back past the start", from_end(-total - 1, s)},
        {"offset INT32_MIN counted back", from_end(INT32_MIN, s)},
        {"payload overlapping the end", from_end(-8, s)},
        {"expanded length above 256 MiB",
         from_start(DirectoryEntry("x.bin", 20, s) + end).replace(20, 4, Le32(int64_t{256} << 20 | 1))},
        {"expanded length larger than the stream gives",
         from_start(DirectoryEntry("x.bin", 20, s) + end).replace(20, 4, Le32(static_cast<int64_t>(kLevel.size()) + 1))},
        {"stream damaged", from_start(DirectoryEntry("x.bin", 20, s) + end).replace(24, 8, "\xff\xff\xff\xff\xff\xff\xff\xff")},
    };
    return cases;
}

TEST_F(PackSourceTest, HostilePacksFailCleanly) {
    for (bool in_memory : {false, true}) {
        for (const HostileCase& c : HostileCases()) {
            SCOPED_TRACE(std::string(c.what) + (in_memory ? " (memory)" : " (file)"));
            if (in_memory) {
                UsePackMemory(c.bytes);
            } else {
                UsePackFile(c.bytes);
            }
            BasicString out("stale");
            StdoutCapture capture;
            // Both kinds of request are tried: 1 would give a memory name, and 0 would give a
            // temporary file.
            EXPECT_EQ(RequestFile(*g_general_pack, "x.bin", out, 1), 0);
            EXPECT_STREQ(out.c_str(), "");
            EXPECT_EQ(g_general_pack->memory_block, nullptr);
            EXPECT_EQ(RequestFile(*g_general_pack, "x.bin", out, 0), 0);
            EXPECT_STREQ(g_general_pack->temp_file, "");
            // Each request prints only its own disk failure, one message per request.
            EXPECT_EQ(capture.Finish(), "request: fopen(\"x.bin\", \"rb\") failed\n"
                                        "request: fopen(\"x.bin\", \"rb\") failed\n");
        }
    }
}

TEST_F(PackSourceTest, ADamagedEntryDoesNotHideTheOthers) {
    const std::string payload = Payload(kLevel);
    const int64_t s = static_cast<int64_t>(payload.size());
    // This pack has no front. The first entry's offset of 1 << 30 lies far beyond the end, and
    // x.bin at offset 0 follows it in the same directory.
    const std::string pack = payload + DirectoryEntry("bad.bin", 1 << 30, 99) + DirectoryEntry("x.bin", 0, s) +
                             std::string(1, '\0') + Trailer(s);
    UsePackFile(pack);
    BasicString out;
    StdoutCapture capture;
    EXPECT_EQ(RequestFile(*g_general_pack, "bad.bin", out, 1), 0);
    ASSERT_EQ(RequestFile(*g_general_pack, "x.bin", out, 1), 1);
    EXPECT_EQ(MemoryBytes(out), kLevel);
}

}  // namespace
