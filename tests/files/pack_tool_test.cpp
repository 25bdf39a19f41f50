// korvane-pack, and programs that carry the packs it makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "files/memory_file.h"
#include "files/pack_source.h"
#include "files_fixtures.h"

namespace {

// Builds the packer's path from the tools folder the build passes in as KORVANE_TOOLS_DIR.
std::string ToolPath() { return std::string(KORVANE_TOOLS_DIR) + "/korvane-pack"; }

// Runs the packer with the given arguments and no extra environment, in folder, so relative paths
// such as "game/program" are read from there.
ProcessResult Tool(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<std::string> argv = {ToolPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(argv, {}, folder);
}

// Mixes each byte in as unsigned char, so bytes of 0x80 and above are not sign-extended: xor, then
// multiply, wrapping modulo 2^32. The probe program must print the same value, formatted as eight
// hex digits, for its output to match.
uint32_t Checksum(const std::string& bytes) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

// Each test gets a fresh folder_ holding game/ with four files: a text level, a noise sound, an
// empty file and an executable program.
class PackToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkdir(folder_.File("game").c_str(), 0755);
        // Each row is 17 bytes plus its number's digits: 300 * 17 + (10 * 1 + 90 * 2 + 200 * 3) =
        // 5890 bytes. The listing check below relies on this being four digits wide.
        for (int i = 0; i < 300; ++i) level_ += "row " + std::to_string(i) + ": ....##....\n";
        // The mixed-case name lets the tests look the entry up as level1.txt, LEVEL1.TXT or
        // levels/level1.txt and still expect it to be found.
        WriteWholeFile(folder_.File("game/Level1.TXT"), level_);
        // The read-back check builds NoiseBytes(5000, 5) again, so it relies on equal arguments
        // giving equal bytes.
        WriteWholeFile(folder_.File("game/boom.wav"), NoiseBytes(5000, 5));
        // A zero-length entry; the tests expect it to be listed and reported as stored in 7 bytes.
        WriteWholeFile(folder_.File("game/empty.dat"), "");
        // Kept in program_ so the tests can check that these bytes stay, unchanged, in front of
        // any pack appended later.
        program_ = "program bytes\x7f" + NoiseBytes(3000, 9);
        WriteWholeFile(folder_.File("game/program"), program_);
        // The mode is set so the first test can check that adding a pack keeps the program
        // executable as 0755.
        chmod(folder_.File("game/program").c_str(), 0755);
    }

    // What the runtime's reader finds in path for name (to memory).
    std::string ReadThroughRuntime(const std::string& path, const std::string& name) {
        // Paired with ReleasePackSources at the end, so each call starts from newly created
        // sources and none remain between calls.
        CreatePackSources();
        SetPackFile(path.c_str());
        BasicString out;
        StdoutCapture capture;
        // The sentinel tells an absent entry apart from a present but empty one, which reads back
        // as "".
        std::string bytes = "<missing>";
        // A result of 1 means found. The last argument asks for the bytes in memory, so out names
        // a memory file that ParseMemoryFileName turns back into a pointer and a size. The bytes
        // are copied into a std::string before the sources are released.
        if (RequestFile(*g_general_pack, BasicString(name.c_str()), out, 1) == 1) {
            MemoryFile file;
            EXPECT_TRUE(ParseMemoryFileName(out.c_str(), file));
            bytes.assign(reinterpret_cast<const char*>(file.data), static_cast<size_t>(file.size));
        }
        ReleasePackSources();
        return bytes;
    }

    TemporaryDirectory folder_;
    std::string level_;
    std::string program_;
};

TEST_F(PackToolTest, PacksAFolderIntoItsProgramInBothForms) {
    // The first pass packs the bare program in the default form. The second pass finds that pack
    // and, with --from-start, replaces every entry.
    for (const bool from_start : {false, true}) {
        SCOPED_TRACE(from_start ? "from the start" : "from the end");
        std::vector<std::string> arguments = {"add"};
        if (from_start) arguments.push_back("--from-start");
        // Naming the folder game takes in the program itself; the tool is expected to skip it,
        // which the read of "program" below checks.
        arguments.insert(arguments.end(), {"game/program", "game"});
        const ProcessResult added = Tool(arguments, folder_.path());
        ASSERT_EQ(added.exit_status, 0) << added.errors;
        // One line per file, in name order; the program itself is not packed into itself.
        const std::vector<std::string> lines = SplitLines(added.output);
        // The second add names the same files again: each replaces its entry, in the form now asked for.
        ASSERT_EQ(lines.size(), from_start ? 4u : 3u) << added.output;
        // Counting lines from the end fits both passes: three file lines, with the heading line in
        // front of them only on the second pass.
        const std::string verb = from_start ? "replaced " : "added ";
        // rfind(x, 0) == 0 is a starts-with test, because these lines carry more text after the
        // size. The empty file's line is compared whole.
        EXPECT_EQ(lines[lines.size() - 3].rfind(verb + "Level1.TXT: " + std::to_string(level_.size()) + " bytes", 0),
                  0u);
        EXPECT_EQ(lines[lines.size() - 2].rfind(verb + "boom.wav: 5000 bytes", 0), 0u);
        EXPECT_EQ(lines[lines.size() - 1], verb + "empty.dat: 0 bytes, stored in 7");
        if (from_start) {
            // All three names are given again, so none of the old entries is kept.
            EXPECT_EQ(lines[0], "adding to the pack at the end of game/program: 0 of its 3 entries kept");
        }

        const std::string packed = ReadWholeFile(folder_.File("game/program"));
        // The program's own bytes stay in front; a second add replaced the first pack instead of stacking.
        EXPECT_EQ(packed.substr(0, program_.size()), program_);
        // The trailer is checked by position: a 3-byte mark 7 bytes from the end, then a 4-byte
        // little-endian number.
        EXPECT_EQ(packed.substr(packed.size() - 7, 3), "sbX");
        const int32_t directory = ReadLittleEndianForTest(packed.substr(packed.size() - 4));
        // Only the sign of the trailer's last number is checked. It is negative after the default
        // form and not negative after --from-start.
        EXPECT_EQ(directory < 0, !from_start);
        struct stat info;
        ASSERT_EQ(stat(folder_.File("game/program").c_str(), &info), 0);
        // Only the permission bits are compared, so file-type bits in st_mode do not matter.
        EXPECT_EQ(info.st_mode & 0777, 0755u);

        // Lookups go through the runtime, not the tool. They ignore letter case and the leading
        // folder, and the packed program itself must not be an entry.
        EXPECT_EQ(ReadThroughRuntime(folder_.File("game/program"), "levels/level1.txt"), level_);
        EXPECT_EQ(ReadThroughRuntime(folder_.File("game/program"), "BOOM.WAV"), NoiseBytes(5000, 5));
        EXPECT_EQ(ReadThroughRuntime(folder_.File("game/program"), "empty.dat"), "");
        EXPECT_EQ(ReadThroughRuntime(folder_.File("game/program"), "program"), "<missing>");
    }
}

TEST_F(PackToolTest, AddKeepsThePackThereAndReplacesTheNamesGivenAgain) {
    // Adding to a program that already carries a pack, in either form: entries not named again stay, a name
    // given again (letter case aside) takes the new file, a new name joins them.
    for (const bool from_start : {false, true}) {
        SCOPED_TRACE(from_start ? "from the start" : "from the end");
        // Each pass starts from the bare program, so the default-form pack made on the next line
        // is the one the add finds.
        WriteWholeFile(folder_.File("game/program"), program_);
        ASSERT_EQ(Tool({"add", "game/program", "game/Level1.TXT", "game/boom.wav"}, folder_.path()).exit_status, 0);
        WriteWholeFile(folder_.File("game/new.txt"), "new");
        // On a case-sensitive file system this sits beside boom.wav; as an entry name it matches
        // boom.wav, so it replaces that entry under its own spelling.
        WriteWholeFile(folder_.File("game/BOOM.WAV"), "louder");
        std::vector<std::string> arguments = {"add"};
        if (from_start) arguments.push_back("--from-start");
        arguments.insert(arguments.end(), {"game/program", "game/BOOM.WAV", "game/new.txt"});
        const ProcessResult added = Tool(arguments, folder_.path());
        ASSERT_EQ(added.exit_status, 0) << added.errors;
        const std::vector<std::string> lines = SplitLines(added.output);
        ASSERT_EQ(lines.size(), 3u) << added.output;
        // The heading describes the pack already there, which is the default form in both passes.
        // Of its two entries only Level1.TXT survives.
        EXPECT_EQ(lines[0], "adding to the pack at the end of game/program: 1 of its 2 entries kept");
        EXPECT_EQ(lines[1].rfind("replaced BOOM.WAV: 6 bytes", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2].rfind("added new.txt: 3 bytes", 0), 0u) << lines[2];

        const std::string program = folder_.File("game/program");
        EXPECT_EQ(ReadWholeFile(program).substr(0, program_.size()), program_);
        EXPECT_EQ(ReadThroughRuntime(program, "level1.txt"), level_);
        EXPECT_EQ(ReadThroughRuntime(program, "boom.wav"), "louder");
        EXPECT_EQ(ReadThroughRuntime(program, "new.txt"), "new");
        const ProcessResult listed = Tool({"list", "game/program"}, folder_.path());
        // Level1.TXT, BOOM.WAV and new.txt, under a one-line heading.
        EXPECT_EQ(SplitLines(listed.output).size(), 4u) << listed.output;  // heading and three entries
    }
}

TEST_F(PackToolTest, ListsAndExtractsEntries) {
    // --as renames only the file that follows it; empty.dat keeps its own name.
    ASSERT_EQ(Tool({"create", "data.pack", "--as", "level1.txt", "game/Level1.TXT", "game/empty.dat"}, folder_.path())
                  .exit_status, 0);
    const ProcessResult listed = Tool({"list", "data.pack"}, folder_.path());
    ASSERT_EQ(listed.exit_status, 0) << listed.errors;
    const std::vector<std::string> lines = SplitLines(listed.output);
    ASSERT_EQ(lines.size(), 3u) << listed.output;
    EXPECT_EQ(lines[0], "    stored   expanded  name");
    // The first ten characters are the stored size, which depends on compression and is not
    // checked. Then comes a space and the expanded size right-aligned in ten columns: 5890 is
    // padded with six spaces.
    EXPECT_EQ(lines[1].substr(10), " " + std::string(10 - std::to_string(level_.size()).size(), ' ') +
                                       std::to_string(level_.size()) + "  level1.txt");
    EXPECT_EQ(lines[2], "         7          0  empty.dat");

    mkdir(folder_.File("out").c_str(), 0755);
    // The requested name differs in case, yet the file is written under the stored name
    // level1.txt, and only that entry comes out.
    const ProcessResult one = Tool({"extract", "data.pack", "-C", "out", "LEVEL1.TXT"}, folder_.path());
    ASSERT_EQ(one.exit_status, 0) << one.errors;
    EXPECT_EQ(ReadWholeFile(folder_.File("out/level1.txt")), level_);
    EXPECT_NE(access(folder_.File("out/empty.dat").c_str(), F_OK), 0);
    // With no names given, every entry is extracted, and level1.txt is written again.
    const ProcessResult all = Tool({"extract", "data.pack", "-C", "out"}, folder_.path());
    ASSERT_EQ(all.exit_status, 0) << all.errors;
    EXPECT_EQ(access(folder_.File("out/empty.dat").c_str(), F_OK), 0);

    const ProcessResult missing = Tool({"extract", "data.pack", "-C", "out", "nothing.txt"}, folder_.path());
    EXPECT_NE(missing.exit_status, 0);
    EXPECT_EQ(missing.errors, "korvane-pack: the pack holds no nothing.txt\n");
}

TEST_F(PackToolTest, RefusalsLeaveTheTargetUntouched) {
    // One byte over the 255-byte limit that the expected message states.
    const std::string long_name(256, 'n');
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"add", "game/program", "--as", "", "game/boom.wav"},
         "korvane-pack: an entry name cannot be empty (game/boom.wav)\n"},
        {{"add", "game/program", "--as", long_name, "game/boom.wav"},
         "korvane-pack: entry name \"" + long_name + "\" is 256 bytes long; at most 255 are allowed (game/boom.wav)\n"},
        {{"add", "game/program", "game/boom.wav", "game/missing.wav"},
         "korvane-pack: cannot read game/missing.wav: No such file or directory\n"},
        {{"add", "game/program", "game/boom.wav", "--as", "BOOM.wav", "game/empty.dat"},
         "korvane-pack: two files are named BOOM.wav (letter case aside); only one can be found\n"},
    };
    // Every refusal must fail, say only its message on standard error, print nothing on standard
    // output and leave the program byte-for-byte as it was. The third case names a readable file
    // before the missing one, so a partly valid add is refused as a whole.
    for (const Case& c : cases) {
        const ProcessResult result = Tool(c.arguments, folder_.path());
        EXPECT_NE(result.exit_status, 0);
        EXPECT_EQ(result.errors, c.message);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(ReadWholeFile(folder_.File("game/program")), program_);
    }
    // Nothing was left beside the target either.
    const ProcessResult listing = RunProgram({"/bin/ls", "-A", "game"}, {}, folder_.path());
    // The listing shows only the four files from SetUp, so no temporary or partial file was left
    // in game/.
    EXPECT_EQ(listing.output, "Level1.TXT\nboom.wav\nempty.dat\nprogram\n");
}

TEST_F(PackToolTest, AddingToAPackWithADamagedEntryLeavesTheTargetAsItWas) {
    // Adding rebuilds the pack, so an entry that cannot be read back would be lost: the add is refused.
    std::string packed = MakePack(program_, {{"good.txt", "fine"}, {"bad.txt", level_}}, true);
    // The offset assumes payloads follow the program bytes in entry order, so this is where
    // bad.txt's payload begins. Its first four bytes are overwritten with a length 1000 larger
    // than the real one.
    const size_t bad_payload = program_.size() + Payload("fine").size();
    packed.replace(bad_payload, 4, Le32(static_cast<int64_t>(level_.size()) + 1000));  // claims the wrong length
    WriteWholeFile(folder_.File("game/program"), packed);
    const ProcessResult result = Tool({"add", "game/program", "game/empty.dat"}, folder_.path());
    EXPECT_NE(result.exit_status, 0);
    EXPECT_EQ(result.errors,
              "korvane-pack: the pack already there has a damaged entry bad.txt; use create, or extract what can be "
              "read\n");
    // A byte-for-byte comparison, so the refused add neither truncated nor rewrote the file.
    EXPECT_EQ(ReadWholeFile(folder_.File("game/program")), packed);
}

TEST_F(PackToolTest, ExtractRefusesNamesThatLeaveTheFolder) {
    // No program bytes in front: the pack stands alone. Only fine.txt has a name that stays inside
    // the target folder.
    const std::string pack = MakePack("", {{"../escaped.txt", "out"}, {"..", "dots"}, {"fine.txt", "in"}}, true);
    WriteWholeFile(folder_.File("game/hostile.pack"), pack);
    mkdir(folder_.File("game/out").c_str(), 0755);
    // Run from game/ with -C out, "../escaped.txt" would land in game/ itself, which is checked
    // below.
    const ProcessResult result = Tool({"extract", "hostile.pack", "-C", "out"}, folder_.File("game"));
    EXPECT_NE(result.exit_status, 0);
    EXPECT_NE(result.errors.find("refusing to extract an entry named \"../escaped.txt\""), std::string::npos);
    EXPECT_NE(access(folder_.File("game/escaped.txt").c_str(), F_OK), 0);
    // The refused entries do not stop the safe one from being extracted, although the exit status
    // still reports failure.
    EXPECT_EQ(ReadWholeFile(folder_.File("game/out/fine.txt")), "in");
}

// The program starts, changes to its own folder and finds "white_background.bmp" only in its appended pack,
// while it is run from elsewhere.
TEST_F(PackToolTest, AProgramFindsAPictureOnlyInItsAppendedPack) {
    const std::string picture = folder_.File("white_background.bmp");
    // ImageMagick's convert, reached through env, writes a 320 x 240 white picture. Its size is
    // checked to be more than one byte per pixel.
    ASSERT_EQ(RunProgram({"/usr/bin/env", "convert", "-size", "320x240", "xc:white", "BMP3:" + picture}).exit_status, 0);
    const std::string bytes = ReadWholeFile(picture);
    ASSERT_GT(bytes.size(), 320u * 240u);
    const std::string probe = folder_.File("game/files_pack_probe");
    CopyFileTo(TestProgramPath("files_pack_probe"), probe);
    // Absolute paths are passed, so the entry takes the picture's base name.
    ASSERT_EQ(Tool({"add", probe, picture}, "").exit_status, 0);
    // With the file removed, only the appended pack can supply the picture.
    ASSERT_EQ(unlink(picture.c_str()), 0);
    mkdir(folder_.File("elsewhere").c_str(), 0755);
    // Used as TMPDIR, so temporary files are made where the end of the test can list them.
    mkdir(folder_.File("tmp").c_str(), 0755);
    char checksum[16];
    // Eight hex digits and the terminating null fit in the 16 bytes.
    snprintf(checksum, sizeof(checksum), "%08x", Checksum(bytes));

    // The name is given in a different letter case and the probe runs from another folder, so a
    // match must come from the pack lookup.
    const ProcessResult in_memory =
        RunProgram({probe}, {"FILES_PROBE_NAME=White_Background.BMP", "TMPDIR=" + folder_.File("tmp")},
                   folder_.File("elsewhere"));
    EXPECT_EQ(in_memory.exit_status, 0) << in_memory.errors;
    EXPECT_NE(in_memory.output.find("probe found 1\nprobe name mem://"), std::string::npos) << in_memory.output;
    EXPECT_NE(in_memory.output.find("probe bytes " + std::to_string(bytes.size()) + " " + checksum + "\n"),
              std::string::npos)
        << in_memory.output;

    // As a sound would be: a temporary file, gone again once the program has ended.
    const ProcessResult on_disk = RunProgram(
        {probe}, {"FILES_PROBE_NAME=white_background.bmp", "FILES_PROBE_TO_MEMORY=0", "TMPDIR=" + folder_.File("tmp")},
        folder_.File("elsewhere"));
    EXPECT_EQ(on_disk.exit_status, 0) << on_disk.errors;
    // When the bytes are not kept in memory, the probe is given a temporary file under TMPDIR
    // whose name starts with "sbx" and ends with the entry name.
    const size_t at = on_disk.output.find("probe name " + folder_.File("tmp") + "/sbx");
    ASSERT_NE(at, std::string::npos) << on_disk.output;
    EXPECT_NE(on_disk.output.find("white_background.bmp\nprobe bytes " + std::to_string(bytes.size()) + " " + checksum),
              std::string::npos)
        << on_disk.output;
    const ProcessResult left = RunProgram({"/bin/ls", "-A", folder_.File("tmp")});
    // An empty listing means the temporary file was removed by the time the probe exited.
    EXPECT_EQ(left.output, "");
}

}  // namespace
