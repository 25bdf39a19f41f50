// The picture readers and writers against files made by ImageMagick and Python at test time, hostile files,
// memory files, and the picture commands.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/scratch.h"
#include "video/font.h"
#include "video/image_files.h"
#include "video/sprite.h"
#include "video_fixture.h"

namespace {

// The tool's full path, found along PATH (programs are started without a search).
std::string FindOnPath(const std::string& name) {
    // Walks PATH one colon-separated directory at a time, in order, and returns the first
    // candidate that is executable; an unset PATH falls back to "/usr/bin:/bin".
    const char* path = getenv("PATH");
    std::string directories = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets the last directory, which no colon follows, be tried: find returns npos there,
    // std::min clamps end to the size, and start then passes the end. An empty entry, as in
    // "a::b", gives the candidate "/name".
    while (start <= directories.size()) {
        const size_t end = std::min(directories.find(':', start), directories.size());
        const std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    // With no match the name is returned unchanged.
    return name;
}

// Resolves argv[0] on PATH, runs the program and returns its output; a non-zero exit fails the
// test, naming the program, its last argument (here the output file) and its error output, but the
// output is still returned.
std::string Tool(std::vector<std::string> argv) {
    argv[0] = FindOnPath(argv[0]);
    const ProcessResult result = RunProgram(argv);
    EXPECT_EQ(result.exit_status, 0) << argv[0] << " " << argv.back() << ": " << result.errors;
    return result.output;
}

// What ImageMagick says the picture holds: 8-bit R, G, B, A per pixel, top row first.
std::string ToolPixels(const std::string& path) { return Tool({"convert", path, "-depth", "8", "RGBA:-"}); }

// Compares our decode with the tool's, pixel by pixel. Colour is compared only where the tool's alpha is
// not 0 (a fully transparent pixel's colour is not part of the picture).
void ExpectSamePixels(const DecodedImage& image, const std::string& expected, const std::string& what,
                      bool compare_alpha = true) {
    // A size mismatch stops the check here, which also keeps the loop from reading past the end of
    // image.rgba; the tool gives four bytes per pixel, so 13 x 7 pixels must be 364 bytes.
    ASSERT_EQ(expected.size(), static_cast<size_t>(image.width) * image.height * 4) << what;
    for (size_t i = 0; i < expected.size(); i += 4) {
        const uint8_t* ours = image.rgba + i;
        const uint8_t* theirs = reinterpret_cast<const uint8_t*>(expected.data()) + i;
        const size_t pixel = i / 4;
        // With compare_alpha false the tool's alpha is ignored and ours must be 255; the BMP tests
        // pass false, so even the 32-bit BMP with alpha must decode fully opaque.
        if (compare_alpha) ASSERT_EQ(ours[3], theirs[3]) << what << " alpha of pixel " << pixel;
        else ASSERT_EQ(ours[3], 255) << what << " alpha of pixel " << pixel;
        // Colour is skipped for transparent pixels only when alpha is compared; with compare_alpha
        // false every pixel's colour is checked.
        if (theirs[3] == 0 && compare_alpha) continue;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(ours[c], theirs[c]) << what << " channel " << c << " of pixel " << pixel;
    }
}

std::string MemoryName(const std::string& bytes) {
    char name[64];
    snprintf(name, sizeof(name), "mem://%08x.%llx", static_cast<unsigned>(bytes.size()),
             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes.data())));
    return name;
}

// Stores value little-endian, the byte order of BMP header fields, at offsets at to at + 3, which
// must already exist in bytes.
void Put32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Each test gets its own temporary directory and a base picture in it, made before the test body
// runs.
class ImageFiles : public VideoTest {
protected:
    void SetUp() override {
        VideoTest::SetUp();
        // A 13 x 7 colourful picture (an odd width, so that BMP rows are padded).
        base_ = directory_.File("base.png");
        // The fixed seed makes the plasma the same on every run, so a failure repeats.
        Tool({"convert", "-seed", "7", "-size", "13x7", "plasma:", "-depth", "8", base_});
    }
    // Converts the base picture with the given options; the last argument is a format prefix such
    // as "BMP3:" and has the output path appended, so ImageMagick writes that format whatever the
    // file name says. Returns the new file's path.
    std::string Make(const std::string& name, std::vector<std::string> arguments) {
        const std::string path = directory_.File(name);
        std::vector<std::string> argv = {"convert", base_};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        argv.back() += path;
        Tool(argv);
        return path;
    }
    TemporaryDirectory directory_;
    std::string base_;
};

}  // namespace

TEST_F(ImageFiles, BmpFilesOfEveryDepthAndHeader) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // the last one is the format prefix of the output
    };
    const Case cases[] = {
        {"info1.bmp", {"+dither", "-colors", "2", "-type", "palette", "BMP3:"}},
        {"info4.bmp", {"+dither", "-colors", "16", "-type", "palette", "BMP3:"}},
        {"info8.bmp", {"+dither", "-colors", "200", "-type", "palette", "-compress", "none", "BMP3:"}},
        {"info24.bmp", {"-type", "truecolor", "BMP3:"}},
        {"info32.bmp", {"-alpha", "set", "-define", "bmp3:alpha=true", "BMP3:"}},
        {"core1.bmp", {"+dither", "-colors", "2", "-type", "palette", "BMP2:"}},
        {"core4.bmp", {"+dither", "-colors", "16", "-type", "palette", "BMP2:"}},
        {"core8.bmp", {"+dither", "-colors", "200", "-type", "palette", "BMP2:"}},
        {"core24.bmp", {"-type", "truecolor", "BMP2:"}},
    };
    // The bits per pixel each file must really hold, read back from its header so that a tool
    // which wrote another depth fails here instead of leaving a depth untested.
    const uint16_t expected_bits[] = {1, 4, 8, 24, 32, 1, 4, 8, 24};
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = Make(c.name, c.arguments);
        const std::string bytes = ReadWholeFile(path);
        // Byte 14 begins the DIB header with its size: 12 marks the core header, whose bit count
        // sits at 24 after its 16-bit width, height and planes, while the 40-byte info header
        // keeps it at 28.
        const bool core = bytes[14] == 12;
        ASSERT_EQ(static_cast<uint8_t>(bytes[core ? 24 : 28]), expected_bits[index++]) << c.name;
        DecodedImage image;
        ASSERT_EQ(ReadBmpImage(image, path.c_str(), kNoColourKey), 1) << c.name;
        ExpectSamePixels(image, ToolPixels(path), c.name, false);
    }
}

TEST_F(ImageFiles, TopDownBmpReadsUpright) {
    const std::string bottom_up = Make("up.bmp", {"-type", "truecolor", "BMP3:"});
    const std::string top_down = directory_.File("down.bmp");
    // Python turns the rows around and negates the height.
    Tool({"python3", "-c",
          "import struct,sys\n"
          "d=open(sys.argv[1],'rb').read()\n"
          "w,h=struct.unpack('<ii',d[18:26]);rl=(w*3+3)//4*4\n"
          "rows=[d[54+i*rl:54+(i+1)*rl] for i in range(h)]\n"
          "open(sys.argv[2],'wb').write(d[:22]+struct.pack('<i',-h)+d[26:54]+b''.join(reversed(rows)))\n",
          bottom_up, top_down});
    DecodedImage image;
    ASSERT_EQ(ReadBmpImage(image, top_down.c_str(), kNoColourKey), 1);
    ExpectSamePixels(image, ToolPixels(top_down), "top-down", false);
    // Comparing with both files ties the top-down decode to the picture itself, not only to the
    // tool's reading of the new file.
    ExpectSamePixels(image, ToolPixels(bottom_up), "same picture", false);
}

TEST_F(ImageFiles, PngFilesOfEveryColourTypeAndDepth) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"g1.png", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=1", "PNG:"}},
        {"g2.png", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=2", "PNG:"}},
        {"g4.png", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=4", "PNG:"}},
        {"g8.png", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=8", "PNG:"}},
        {"g16.png", {"-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=16", "PNG:"}},
        {"rgb8.png", {"PNG24:"}},
        {"rgb16.png", {"PNG48:"}},
        {"rgba8.png", {"-alpha", "set", "-channel", "A", "-fx", "(i+j)%3/2", "+channel", "PNG32:"}},
        {"rgba16.png", {"-alpha", "set", "-channel", "A", "-fx", "(i+j)%2", "+channel", "PNG64:"}},
        {"palette.png", {"+dither", "-colors", "12", "PNG8:"}},
        {"palette_trns.png", {"-alpha", "set", "-channel", "A", "-fx", "i<3?0:1", "+channel", "PNG8:"}},
        {"interlaced.png", {"-interlace", "PNG", "PNG24:"}},
        {"interlaced_rgba.png", {"-alpha", "set", "-channel", "A", "-fx", "j%2", "+channel", "-interlace", "PNG", "PNG32:"}},
    };
    // IHDR colour type and bit depth the tool must have written, so each case really covers its kind.
    const int expected_type[] = {0, 0, 0, 0, 0, 2, 2, 6, 6, 3, 3, 2, 6};
    const int expected_depth[] = {1, 2, 4, 8, 16, 8, 16, 8, 16, 8, 8, 8, 8};
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = Make(c.name, c.arguments);
        const std::string bytes = ReadWholeFile(path);
        // In the IHDR chunk, after the 8-byte signature, 4-byte length and 4-byte type, the width
        // sits at 16, the height at 20, the bit depth at 24 and the colour type at 25.
        ASSERT_EQ(bytes[24], expected_depth[index]) << c.name;
        ASSERT_EQ(bytes[25], expected_type[index]) << c.name;
        ++index;
        DecodedImage image;
        testing::internal::CaptureStdout();
        const int32_t result = ReadPngImage(image, path.c_str(), kNoColourKey);
        // A successful read must print nothing, not even a warning.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        ASSERT_EQ(result, 1) << c.name;
        ExpectSamePixels(image, ToolPixels(path), c.name);
    }
}

TEST_F(ImageFiles, GreyWithAlphaFailsSilently) {
    const std::string path =
        Make("ga.png", {"-colorspace", "gray", "-alpha", "set", "-define", "png:color-type=4", "PNG:"});
    // Colour type 4, grey with alpha, is refused: the read returns 0, prints nothing and leaves
    // rgba null.
    ASSERT_EQ(ReadWholeFile(path)[25], 4);
    DecodedImage image;
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadImageFile(image, path.c_str(), kNoColourKey), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(image.rgba, nullptr);
}

TEST_F(ImageFiles, ColourKeyMatchesExactly) {
    for (const char* format : {"BMP3:", "PNG24:"}) {
        const std::string path = directory_.File(std::string("key") + (format[0] == 'B' ? ".bmp" : ".png"));
        // Two pixels side by side: the first is exactly the key colour, the second one step of red
        // below it.
        Tool({"convert", "-size", "1x1", "xc:rgb(255,0,128)", "xc:rgb(254,0,128)", "+append", "-type", "truecolor",
              std::string(format) + path});
        DecodedImage image;
        // The key 0x8000FF, with red in the low byte, is rgb(255, 0, 128): the matching pixel
        // becomes four zero bytes, transparent black, while the pixel one step off keeps red 254
        // and alpha 255.
        ASSERT_EQ(ReadImageFile(image, path.c_str(), 0x8000FF), 1) << format;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(image.rgba[i], 0) << format;
        EXPECT_EQ(image.rgba[4], 254);
        EXPECT_EQ(image.rgba[7], 255);
    }
}

TEST_F(ImageFiles, PngNamedBmpLoadsThroughTheSecondReader) {
    const std::string path = Make("really_png.bmp", {"PNG24:"});
    DecodedImage image;
    // The BMP reader refuses the PNG bytes, and ReadImageFile still decodes the file through the
    // PNG reader.
    EXPECT_EQ(ReadBmpImage(image, path.c_str(), kNoColourKey), 0);
    ASSERT_EQ(ReadImageFile(image, path.c_str(), kNoColourKey), 1);
    ExpectSamePixels(image, ToolPixels(path), "png named bmp");
}

TEST_F(ImageFiles, MemoryFilesReadLikeFiles) {
    for (const char* format : {"BMP3:", "PNG32:"}) {
        const std::string path = Make(std::string("m") + format[0], {"-type", "truecolor", format});
        const std::string bytes = ReadWholeFile(path);
        DecodedImage image;
        ASSERT_EQ(ReadImageFile(image, MemoryName(bytes).c_str(), kNoColourKey), 1) << format;
        ExpectSamePixels(image, ToolPixels(path), format);
        // Half a file must fail rather than yield a partial picture.
        const std::string truncated = bytes.substr(0, bytes.size() / 2);
        EXPECT_EQ(ReadImageFile(image, MemoryName(truncated).c_str(), kNoColourKey), 0) << format;
    }
    DecodedImage image;
    EXPECT_EQ(ReadImageFile(image, "mem://zz", kNoColourKey), 0);
}

TEST_F(ImageFiles, WritersRoundTripThroughTheTool) {
    // 5 x 3 pixels, blue, green, red; pixel (1, 1) has the transparent colour's widened bytes.
    std::vector<uint8_t> pixels(5 * 3 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 17);
    const uint8_t key[3] = {128, 0, 248};
    // Pixel (1, 1) gets blue 128, green 0, red 248, in the source's blue, green, red order.
    memcpy(&pixels[(1 * 5 + 1) * 3], key, 3);
    // The mixed-case extension checks that PNG is chosen without regard to case; the fifth
    // character, 'b' or 'P', tells the two names apart below.
    for (const char* name : {"out.bmp", "out.PnG"}) {
        const std::string path = directory_.File(name);
        // Only the top-left 4 x 2 of the 5 x 3 source is written.
        ASSERT_EQ(WriteImageFile(path.c_str(), pixels.data(), 4, 2, 5, 3), 1) << name;
        const std::string theirs = ToolPixels(path);
        ASSERT_EQ(theirs.size(), 4u * 2u * 4u) << name;
        const bool png = name[4] == 'P';
        EXPECT_EQ(ReadWholeFile(path).substr(0, 4) == "\x89PNG", png) << name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t* in = &pixels[(y * 5 + x) * 3];
                const uint8_t* out = reinterpret_cast<const uint8_t*>(theirs.data()) + (y * 4 + x) * 4;
                const bool keyed = x == 1 && y == 1;
                // The keyed pixel comes out fully transparent in the PNG, and in the BMP as red
                // 255, green 0, blue 128 instead of its stored bytes.
                if (keyed && png) {
                    EXPECT_EQ(out[3], 0) << name;
                } else if (keyed) {
                    EXPECT_EQ(out[0], 255);
                    EXPECT_EQ(out[1], 0);
                    EXPECT_EQ(out[2], 128);
                } else {
                    // The source is blue, green, red, so the tool's red is in[2].
                    EXPECT_EQ(out[0], in[2]) << name << " " << x << "," << y;
                    EXPECT_EQ(out[1], in[1]) << name;
                    EXPECT_EQ(out[2], in[0]) << name;
                    EXPECT_EQ(out[3], 255) << name;
                }
            }
    }
    // A width of 6 exceeds the source's 5 columns, so nothing is written and 0 comes back.
    EXPECT_EQ(WriteImageFile(directory_.File("bad.bmp").c_str(), pixels.data(), 6, 2, 5, 3), 0);
    // Memory names can be read but not written.
    EXPECT_EQ(WriteImageFile("mem://00000010.1000", pixels.data(), 4, 2, 5, 3), 0);
    testing::internal::CaptureStdout();
    // A path that cannot be opened returns 0 and prints the two messages below.
    EXPECT_EQ(WriteImageFile("/nonexistent/dir/x.bmp", pixels.data(), 4, 2, 5, 3), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "wrt-request: fopen(\"/nonexistent/dir/x.bmp\", \"wb\") failed\n\n"
              "can't write to file: /nonexistent/dir/x.bmp\n");
}

TEST_F(ImageFiles, OnePixelWideBmpHasPaddedRowsAndKeepsTheKey) {
    const uint8_t pixels[] = {128, 0, 248, 10, 20, 30};  // keyed, then blue 10, green 20, red 30
    const std::string path = directory_.File("narrow.bmp");
    ASSERT_EQ(WriteImageFile(path.c_str(), pixels, 1, 2, 1, 2), 1);
    const std::string bytes = ReadWholeFile(path);
    // One pixel is 3 bytes, padded to 4 per row: 54 header bytes plus 2 rows of 4.
    ASSERT_EQ(bytes.size(), 54u + 2u * 4u);
    // Rows are stored bottom-up, so the second source pixel comes first; the keyed pixel is stored
    // as blue 128, green 0, red 255.
    EXPECT_EQ(bytes.substr(54), std::string("\x0a\x14\x1e\x00\x80\x00\xff\x00", 8));
    DecodedImage image;
    ASSERT_EQ(ReadBmpImage(image, path.c_str(), kNoColourKey), 1);
    // Read back without a key, the keyed pixel is opaque rgb(255, 0, 128) and the other keeps its
    // bytes, now in red, green, blue order.
    const uint8_t expected[] = {255, 0, 128, 255, 30, 20, 10, 255};
    EXPECT_EQ(memcmp(image.rgba, expected, 8), 0);
}

TEST_F(ImageFiles, SaveScreenChoosesTheFormatByTheName) {
    // 0xFFFF is white in RGB565; its 5-bit red 31 reads back as 248 and its 6-bit green 63 as 252,
    // since the low bits stay zero.
    Clear(0xFFFF);
    struct Case {
        const char* name;
        bool png;
    };
    // PNG is chosen only when the name ends in ".png" in any case; "shot.png.bak" and "x.pn" are
    // written as BMP.
    for (const Case& c : {Case{"shot.PNG", true}, Case{"shot.bmp", false}, Case{"shot.png.bak", false},
                          Case{"x.pn", false}}) {
        const std::string path = directory_.File(c.name);
        ASSERT_EQ(SaveScreenImage(BasicString(path.c_str())), 1) << c.name;
        const std::string bytes = ReadWholeFile(path);
        EXPECT_EQ(bytes.substr(0, 4) == "\x89PNG", c.png) << c.name;
        EXPECT_EQ(bytes.substr(0, 2) == "BM", !c.png) << c.name;
        DecodedImage image;
        ASSERT_EQ(ReadImageFile(image, path.c_str(), kNoColourKey), 1);
        EXPECT_EQ(image.width, 320);
        EXPECT_EQ(image.rgba[0], 248);
        EXPECT_EQ(image.rgba[1], 252);
    }
}

TEST_F(ImageFiles, HostileBmpFilesFailCleanly) {
    const std::string good = ReadWholeFile(Make("good24.bmp", {"-type", "truecolor", "BMP3:"}));
    struct Case {
        const char* what;
        size_t at;  // where to write a 32-bit value; npos: truncate to `value` bytes
        uint32_t value;
    };
    const size_t kCut = std::string::npos;
    // Offsets are those of the header fields: 10 data offset, 14 header size, 18 width, 22 height,
    // 28 bits per pixel, 30 compression. "One row short" cuts 40 bytes, one padded row of the
    // 13-pixel picture (39 bytes rounded up to 40).
    const Case cases[] = {
        {"empty", kCut, 0},
        {"magic only", kCut, 2},
        {"inside the header", kCut, 30},
        {"one row short", kCut, static_cast<uint32_t>(good.size() - 40)},
        {"one byte short", kCut, static_cast<uint32_t>(good.size() - 1)},
        {"data offset inside the header", 10, 20},
        {"data offset beyond the file", 10, 1000000},
        {"data offset near 4 GiB", 10, 0xFFFFFFF0u},
        {"header size 41", 14, 41},
        {"header size 0", 14, 0},
        {"width 0", 18, 0},
        {"negative width", 18, static_cast<uint32_t>(-13)},
        {"height 0", 22, 0},
        {"height of int32 minimum", 22, 0x80000000u},
        {"huge width", 18, 100000},
        {"width and height at the side limit", 18, 16384},
        {"bits per pixel 16", 28, 0x00010010},
        {"bits per pixel 2", 28, 0x00010002},
        {"run-length compressed", 30, 1},
        {"compressed as JPEG", 30, 4},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        if (c.at == kCut) bytes.resize(c.value);
        else Put32(bytes, c.at, c.value);
        // This case needs both sides at 16384, so the height is set as well.
        if (std::string(c.what) == "width and height at the side limit") Put32(bytes, 22, 16384);
        const std::string path = directory_.File("hostile.bmp");
        WriteWholeFile(path, bytes);
        DecodedImage image;
        // The image starts out holding a 2 x 2 picture, so the checks below show that a failed
        // read releases it: rgba null and width 0.
        ASSERT_TRUE(SizeDecodedImage(image, 2, 2));
        EXPECT_EQ(ReadBmpImage(image, path.c_str(), kNoColourKey), 0) << c.what;
        EXPECT_EQ(image.rgba, nullptr) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
        // The same bytes read from memory must fail as well.
        EXPECT_EQ(ReadBmpImage(image, MemoryName(bytes).c_str(), kNoColourKey), 0) << c.what;
    }
}

TEST_F(ImageFiles, BmpPalettesAreReadSafely) {
    // An 8-bit picture whose palette holds only two entries: indices beyond them read as black.
    std::string bytes(54 + 8 + 4, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // Data offset 62: the 54 header bytes plus an 8-byte palette of two blue, green, red, pad
    // entries.
    Put32(bytes, 10, 54 + 8);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, 3);
    Put32(bytes, 22, 1);
    // Planes 1 at 26 and 8 bits per pixel at 28; compression and the remaining fields stay zero.
    Put32(bytes, 26, 0x00080001);
    const char palette[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    memcpy(&bytes[54], palette, 8);
    // The indices 1, 0, 200, then one pad byte that rounds the 3-byte row up to 4.
    bytes[62] = 1;
    bytes[63] = 0;
    bytes[64] = static_cast<char>(200);
    DecodedImage image;
    ASSERT_EQ(ReadBmpImage(image, MemoryName(bytes).c_str(), kNoColourKey), 1);
    // Index 1 gives red 60, green 50, blue 40; index 0 gives 30, 20, 10; index 200 has no entry
    // and gives black.
    const uint8_t expected[] = {60, 50, 40, 255, 30, 20, 10, 255, 0, 0, 0, 255};
    EXPECT_EQ(memcmp(image.rgba, expected, sizeof(expected)), 0);

    // The same picture with no palette at all has no colours to give.
    std::string no_palette = bytes.substr(0, 54) + bytes.substr(62);
    // The data offset now points straight after the headers, leaving no room for a palette.
    Put32(no_palette, 10, 54);
    EXPECT_EQ(ReadBmpImage(image, MemoryName(no_palette).c_str(), kNoColourKey), 0);
}

TEST_F(ImageFiles, HostilePngFilesFailCleanly) {
    const std::string good = ReadWholeFile(Make("good.png", {"PNG24:"}));
    // Chunk positions: the IHDR data starts at 16; find the first IDAT.
    const size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Chunk lengths are big-endian and sit in the 4 bytes before the type.
    const uint32_t idat_length = (static_cast<uint8_t>(good[idat - 4]) << 24) | (static_cast<uint8_t>(good[idat - 3]) << 16) |
                                 (static_cast<uint8_t>(good[idat - 2]) << 8) | static_cast<uint8_t>(good[idat - 1]);
    // Recomputes the CRC over the type and data, length + 4 bytes, and stores it big-endian after
    // the data, so the change passes the chunk check and must be caught later.
    auto fix_crc = [](std::string& bytes, size_t type_at, uint32_t length) {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(&bytes[type_at]), length + 4);
        for (int i = 0; i < 4; ++i) bytes[type_at + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
    };
    std::vector<std::pair<std::string, std::string>> cases;
    // Cuts: 8 keeps only the signature, 20 ends inside the IHDR data, 33 ends just after the IHDR
    // chunk (8 + 4 + 4 + 13 + 4), then inside the IDAT data and halfway through it.
    for (size_t cut : {size_t{8}, size_t{20}, size_t{33}, idat + 10, idat + 4 + idat_length / 2})
        cases.emplace_back("cut at " + std::to_string(cut), good.substr(0, cut));
    {
        // Corrupt compressed rows with a valid checksum: the error comes while the rows decode.
        std::string bytes = good;
        // Every third byte from the sixth on is flipped, leaving the start of the zlib stream
        // untouched, so the failure comes from the compressed rows.
        for (uint32_t i = 6; i < idat_length; i += 3) bytes[idat + 4 + i] = static_cast<char>(bytes[idat + 4 + i] ^ 0x5A);
        fix_crc(bytes, idat, idat_length);
        cases.emplace_back("corrupt rows", bytes);
    }
    {
        std::string bytes = good;
        // One flipped bit under the old CRC must fail on the checksum.
        bytes[idat + 4 + idat_length / 2] ^= 1;  // checksum left wrong
        cases.emplace_back("bad checksum", bytes);
    }
    // Found by the fuzzer: a text chunk declaring nearly 1 GB in a file of 59 bytes. libpng only warns about
    // such a length and would allocate it; the reader's allocator refuses it.
    cases.emplace_back("chunk longer than the file",
                       std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x07\x00\x00\x00\x05\x01\x03\x00\x00\x00"
                                   "\xb3\x54\x64\x9b\x00\x00\x00\x01\x62\x4b\x47\x44\x01\xff\x02\x00\x25\x3e\x00\x00\x00\x74\x45\x58\x74\x64\x61\x74\x6d\x00",
                                   59));
    // Widths 0, 100000 and 0x7FFFFFFF go big-endian into the IHDR width at 16, with the CRC of the
    // 13-byte IHDR (type at 12) fixed, so only the value is wrong.
    for (uint32_t width : {0u, 100000u, 0x7FFFFFFFu}) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        fix_crc(bytes, 12, 13);
        cases.emplace_back("width " + std::to_string(width), bytes);
    }
    for (const auto& [what, bytes] : cases) {
        DecodedImage image;
        testing::internal::CaptureStdout();
        // Each case must fail without printing anything and leave rgba null, both from memory and
        // from a file.
        EXPECT_EQ(ReadImageFile(image, MemoryName(bytes).c_str(), kNoColourKey), 0) << what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << what;
        EXPECT_EQ(image.rgba, nullptr) << what;
        const std::string path = directory_.File("hostile.png");
        WriteWholeFile(path, bytes);
        EXPECT_EQ(ReadPngImage(image, path.c_str(), kNoColourKey), 0) << what;
    }
}

// A large ancillary chunk that really is in the file is skipped, not allocated, and the picture still reads.
TEST_F(ImageFiles, PngWithAHugeTextChunkStillReads) {
    const std::string good = ReadWholeFile(Make("good.png", {"PNG24:"}));
    const size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const uint32_t length = 9u * 1024 * 1024;
    // The chunk string holds the 4-byte type and its data, the keyword "Comment", a zero byte and
    // length - 8 filler bytes, so the data is exactly length bytes (9 MiB) and the CRC covers type
    // and data.
    std::string chunk = "tEXtComment";
    chunk.push_back('\0');
    chunk.append(length - 8, 'x');
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    // The new chunk goes just before the first IDAT's length field, with its own length before it
    // and its CRC after.
    std::string bytes = good.substr(0, idat - 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(length >> (24 - 8 * i)));
    bytes += chunk;
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(crc >> (24 - 8 * i)));
    bytes += good.substr(idat - 4);
    DecodedImage expected, image;
    // The picture must decode the same with and without the chunk.
    ASSERT_EQ(ReadImageFile(expected, MemoryName(good).c_str(), kNoColourKey), 1);
    ASSERT_EQ(ReadImageFile(image, MemoryName(bytes).c_str(), kNoColourKey), 1);
    ASSERT_EQ(image.width, expected.width);
    ASSERT_EQ(image.height, expected.height);
    EXPECT_EQ(0, memcmp(image.rgba, expected.rgba, static_cast<size_t>(image.width) * image.height * 4));
}

TEST_F(ImageFiles, LoadCommands) {
    const std::string path = Make("sprite.png", {"PNG24:"});
    LoadSpriteImage(BasicString(path.c_str()), 12);
    EXPECT_EQ(g_video_context->images[12].width, 13);
    EXPECT_EQ(g_video_context->image_info[12].alloc_width, 13);
    EXPECT_EQ(g_video_context->image_info[12].logical_height, 7);

    testing::internal::CaptureStdout();
    LoadSpriteImage(BasicString(directory_.File("missing.png").c_str()), 12);
    testing::internal::GetCapturedStdout();
    // A missing file leaves the slot empty: width 0 and alloc_width -1.
    EXPECT_EQ(g_video_context->images[12].width, 0);
    EXPECT_EQ(g_video_context->image_info[12].alloc_width, -1);

    LoadAnimationStrip(BasicString(path.c_str()), 13, 4, 7);
    EXPECT_EQ(g_video_context->image_info[13].frame_width, 4);
    EXPECT_EQ(g_video_context->image_info[13].frame_height, 7);

    const std::string white = directory_.File("white.bmp");
    Tool({"convert", "-size", "320x240", "xc:white", "-type", "truecolor", "BMP3:" + white});
    Clear(0);
    ASSERT_EQ(LoadBackgroundImage(BasicString(white.c_str())), 1);
    EXPECT_EQ(g_video_context->background[0].width, 320);
    EXPECT_EQ(PixelsEqualTo(0xFFFF).size(), 320u * 240u);
    // ReadPixel gives red in the low byte: white comes back as red 248, green 252, blue 248.
    EXPECT_EQ(ReadPixel(10, 10), 248 | 252 << 8 | 248 << 16);
    testing::internal::CaptureStdout();
    // A failed background load empties background 0, and after it every screen pixel is 0.
    EXPECT_EQ(LoadBackgroundImage(BasicString("no_such_picture.bmp")), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_video_context->background[0].pixels, nullptr);
    EXPECT_EQ(PixelsEqualTo(0).size(), 320u * 240u);
}

TEST_F(ImageFiles, SaveSpriteWritesTheLogicalSizeFromTheTopLeft) {
    CreateOffscreen(1, 20, 5, 3);  // stored at 8 x 4
    SpriteSlot& slot = g_video_context->images[20];
    ASSERT_EQ(slot.width, 8);
    // The three logical rows are green (0x07E0) and the fourth, outside the logical size, is blue.
    for (int i = 0; i < 8 * 4; ++i) slot.pixels[i] = static_cast<uint16_t>(i < 8 * 3 ? 0x07E0 : 0x001F);
    for (const char* name : {"s.bmp", "s.png"}) {
        const std::string path = directory_.File(name);
        ASSERT_EQ(SaveSpriteImage(BasicString(path.c_str()), 20), 1);
        DecodedImage image;
        ASSERT_EQ(ReadImageFile(image, path.c_str(), kNoColourKey), 1);
        EXPECT_EQ(image.width, 5);
        EXPECT_EQ(image.height, 3);
        // Green 63 in six bits reads back as 252; a blue pixel here would mean the save went past
        // the logical 5 x 3.
        for (int i = 0; i < 15; ++i) EXPECT_EQ(image.rgba[i * 4 + 1], 252) << name << " pixel " << i;
    }
    // Slot 21 was never filled in this test, so saving it returns 0.
    EXPECT_EQ(SaveSpriteImage(BasicString(directory_.File("e.bmp").c_str()), 21), 0);
}

// Names asked for in another letter case than the files have: every loader finds them, as a file taken from
// the pack would be found, and a save reuses the file that is there instead of making a second one.
TEST_F(ImageFiles, NamesInAnotherLetterCaseLoadAndSaveIntoTheFileThatIsThere) {
    ScratchFolder scratch;
    // The files are made with lower-case names; the loads below ask for them by bare name in other
    // cases.
    Tool({"convert", base_, "-type", "truecolor", "BMP3:" + scratch.File("hero.bmp")});
    Tool({"convert", base_, "PNG24:" + scratch.File("pic.png")});
    // 256 x 128 gives 16-pixel-wide glyphs (256 / 16), which tells this font from the built-in
    // one.
    Tool({"convert", "-size", "256x128", "xc:white", "PNG24:" + scratch.File("font.png")});
    Tool({"convert", "-size", "320x240", "xc:white", "-type", "truecolor", "BMP3:" + scratch.File("white_background.bmp")});

    LoadSpriteImage(BasicString("HERO.BMP"), 3);
    EXPECT_EQ(g_video_context->images[3].width, 13);
    LoadSpriteImage(BasicString("Pic.PNG"), 4);
    EXPECT_EQ(g_video_context->images[4].width, 13);
    LoadFont(BasicString("FONT.PNG"), 5);
    EXPECT_EQ(g_video_context->fonts[5].glyph_width, 16);  // the built-in font would be 8 wide
    Clear(0);
    EXPECT_EQ(LoadBackgroundImage(BasicString("White_Background.BMP")), 1);
    EXPECT_EQ(PixelsEqualTo(0xFFFF).size(), 320u * 240u);

    // Saves: the existing file of another case receives the picture.
    WriteWholeFile(scratch.File("shot.bmp"), "old");
    WriteWholeFile(scratch.File("shot.png"), "old");
    ASSERT_EQ(SaveScreenImage(BasicString("SHOT.BMP")), 1);
    ASSERT_EQ(SaveScreenImage(BasicString("Shot.PNG")), 1);
    // No file under the asked-for case may appear.
    EXPECT_NE(access("SHOT.BMP", F_OK), 0);
    EXPECT_NE(access("Shot.PNG", F_OK), 0);
    EXPECT_EQ(ReadWholeFile(scratch.File("shot.bmp")).substr(0, 2), "BM");
    EXPECT_EQ(ReadWholeFile(scratch.File("shot.png")).substr(0, 4), "\x89PNG");
}
