// Meshes and QXM files: the normal table, saving and reloading, the binary versions, the text form, hostile
// files, compiling and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "files/memory_file.h"
#include "qxm_bytes.h"
#include "rasterizer/pipeline.h"
#include "scene3d/mesh.h"
#include "support/scratch.h"

namespace {

// Passes the string's bytes without a terminating zero, so the loader sees exactly text.size()
// bytes; the same entry point takes both the text form and the binary form.
bool LoadText(MeshObject& object, const std::string& text) {
    return LoadMeshBytes(object, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
bool LoadBytes(MeshObject& object, const std::vector<uint8_t>& bytes) {
    return LoadMeshBytes(object, bytes.data(), bytes.size());
}

// Two entries are checked by value, and then every entry of the table is checked for unit length
// to within 1e-5.
TEST(NormalTable, IsTheMd2TableOfUnitVectors) {
    EXPECT_FLOAT_EQ(kMeshNormals[0][0], -0.525731f);
    EXPECT_FLOAT_EQ(kMeshNormals[0][1], 0.0f);
    EXPECT_FLOAT_EQ(kMeshNormals[0][2], 0.850651f);
    EXPECT_FLOAT_EQ(kMeshNormals[161][0], -0.688191f);
    EXPECT_FLOAT_EQ(kMeshNormals[161][1], -0.587785f);
    EXPECT_FLOAT_EQ(kMeshNormals[161][2], -0.425325f);
    for (int i = 0; i < kMeshNormalCount; ++i) {
        const float* n = kMeshNormals[i];
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-5) << "entry " << i;
    }
}

// Each entry, scaled up by 2.5 and down by 0.01, must map back to its own index, so the lookup
// cannot depend on the length of the input.
TEST(NormalQuantisation, FindsEveryEntryFromAnyLengthAndStoresAZeroNormalBySearch) {
    for (int i = 0; i < kMeshNormalCount; ++i) {
        const float* n = kMeshNormals[i];
        EXPECT_EQ(QuantiseNormal(n[0] * 2.5f, n[1] * 2.5f, n[2] * 2.5f), i);
        EXPECT_EQ(QuantiseNormal(n[0] * 0.01f, n[1] * 0.01f, n[2] * 0.01f), i);
    }
    // A zero normal is not normalised: every entry gives |0 . (0 - t)| = 0, so the search stops at the first.
    EXPECT_EQ(QuantiseNormal(0, 0, 0), 0);
    // A slightly tilted up vector goes to (0, 0, 1), entry 5.
    EXPECT_EQ(QuantiseNormal(0.01f, -0.02f, 1), 5);
}

// An object of two frames, four triangles each, with coloured, white and uncoloured corners.
MeshObject SampleObject() {
    // The palette holds three colours, and corner i uses entry i % 3 unless it is one of the
    // uncoloured corners.
    MeshObject object;
    object.palette = {0x0000FF, 0x00FF00, 0xFFFFFF};
    object.frames.resize(2);
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 12; ++i) {
            MeshCorner c;
            c.x = 0.1f * i + f;
            c.y = -3.75f * i;
            c.z = 1e-3f * i * i - f * 7.25f;
            c.nx = std::sin(0.7f * i + f);
            c.ny = std::cos(0.3f * i);
            c.nz = 0.5f - 0.1f * i;
            c.u = 0.125f * i;
            c.v = 1.0f / (i + 1);
            // Corners 3, 7 and 11 get kNoColour and keep the palette index a default MeshCorner
            // has. The rest get both an index and the matching colour.
            if (i % 4 == 3)
                SetCornerColour(c, kNoColour);
            else {
                c.palette_index = static_cast<int8_t>(i % 3);
                SetCornerColour(c, static_cast<uint32_t>(object.palette[i % 3]));
            }
            object.frames[f].corners.push_back(c);
        }
    return object;
}

// Positions, uvs and the palette must come back bit for bit. A normal comes back as the table
// entry that QuantiseNormal picks for the saved normal.
TEST(MeshFiles, SaveAndReloadKeepPositionsUvsAndPaletteExactlyAndNormalsToTheNearestEntry) {
    ScratchFolder folder;
    const MeshObject original = SampleObject();
    ASSERT_TRUE(SaveMeshFile(original, "sample.qxm"));
    const std::string bytes = ReadWholeFile(folder.File("sample.qxm"));
    ASSERT_GE(bytes.size(), 12u);
    // The saved file must open with exactly these 12 header bytes.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x17\xB3\xC6\x00\x00\x00\x00\x00\x00\x00\x00\x40", 12));

    MeshObject loaded;
    ASSERT_TRUE(LoadMeshFile(loaded, "SAMPLE.QXM"));  // found again with its case corrected
    EXPECT_EQ(loaded.palette, original.palette);
    ASSERT_EQ(loaded.FrameCount(), 2);
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(loaded.frames[f].CornerCount(), 12);
        for (int i = 0; i < 12; ++i) {
            const MeshCorner& a = original.frames[f].corners[i];
            const MeshCorner& b = loaded.frames[f].corners[i];
            EXPECT_EQ(b.x, a.x);
            EXPECT_EQ(b.y, a.y);
            EXPECT_EQ(b.z, a.z);
            // The expected uv is taken from frame 0, so a loader that keeps one uv table for all
            // frames still passes, because SampleObject gives both frames equal uvs.
            EXPECT_EQ(b.u, original.frames[0].corners[i].u);
            EXPECT_EQ(b.v, original.frames[0].corners[i].v);
            // The saved normals are not unit length, so the expectation runs the same quantiser on
            // them rather than comparing raw values.
            const float* nearest = kMeshNormals[QuantiseNormal(a.nx, a.ny, a.nz)];
            EXPECT_EQ(b.nx, nearest[0]);
            EXPECT_EQ(b.ny, nearest[1]);
            EXPECT_EQ(b.nz, nearest[2]);
            EXPECT_EQ(b.colour, a.colour) << "corner " << i;
            EXPECT_EQ(b.r, a.r);
            EXPECT_EQ(b.g, a.g);
            EXPECT_EQ(b.b, a.b);
        }
    }
}

// Four refusals are checked here: an object with no frames, which must leave no file behind; the
// memory-file name below; frames with unequal corner counts; and a folder that does not exist,
// which must also print the file name.
TEST(MeshFiles, SavingRefusesWhatItCannotWrite) {
    ScratchFolder folder;
    MeshObject empty;
    EXPECT_FALSE(SaveMeshFile(empty, "empty.qxm"));
    EXPECT_FALSE(std::ifstream(folder.File("empty.qxm")).good());
    const MeshObject object = SampleObject();
    EXPECT_FALSE(SaveMeshFile(object, "mem://       0.       0"));
    MeshObject uneven = SampleObject();
    // Frame 1 now has 11 corners against frame 0's 12.
    uneven.frames[1].corners.pop_back();
    EXPECT_FALSE(SaveMeshFile(uneven, "uneven.qxm"));
    StdoutCapture capture;
    EXPECT_FALSE(SaveMeshFile(object, "no_such_folder/x.qxm"));
    EXPECT_NE(capture.Finish().find("can't write to file: no_such_folder/x.qxm\n"), std::string::npos);
}

// Once the palette is cleared, the save must rebuild it. The corners use three distinct colours
// through i % 3, and the uncoloured corners add none, which gives three entries.
TEST(MeshFiles, ColoursWithoutAPaletteEntryAreAddedToThePaletteOnSave) {
    MeshObject object = SampleObject();
    object.palette.clear();
    MeshObject loaded;
    ASSERT_TRUE(LoadBytes(loaded, MeshFileBytes(object)));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(loaded.frames[1].corners[i].colour, object.frames[1].corners[i].colour);
    EXPECT_EQ(loaded.palette.size(), 3u);
}

struct VersionCase {
    double version;
    bool accepted;
};

// Versions from 1.02 up to and including 2.0 load, and both 1.01 and 2.01 are refused. A negative
// version is refused too and prints the same two lines.
TEST(MeshFiles, BinaryVersionsFrom1_02To2_0AreReadAndOthersRefused) {
    const VersionCase cases[] = {{1.01, false}, {1.02, true}, {1.5, true}, {2.0, true}, {2.01, false}, {-2.0, false}};
    for (const VersionCase& c : cases) {
        QxmBytes q;
        // The header is followed by three uv pairs, (0,0), (1,0) and (0,1), and then a corner
        // count of 3. The second corner therefore expects u = 1.
        q.Header(c.version, 1, 0, 3).F32(0).F32(0).F32(1).F32(0).F32(0).F32(1).U32(3);
        // Below 2.0, positions are single bytes decoded as (q - origin) * scale. For the second
        // corner, (4 - 1) * 0.5 = 1.5, (7 - 0) * 2 = 14 and (251 - 2) * 1 = 249.
        if (c.version < 2.0) {
            // Quantised: origin (1, 0, 2), scale (0.5, 2, 1); corners (q - origin) * scale.
            q.F32(1).F32(0).F32(2).F32(0.5f).F32(2).F32(1);
            // Each corner is three position bytes, then normal index 32, then palette byte 0xFF.
            // The colour check below expects that palette byte to give kNoColour.
            for (int i = 0; i < 3; ++i) q.U8(static_cast<uint8_t>(3 + i)).U8(7).U8(static_cast<uint8_t>(250 + i)).U8(32).U8(0xFF);
        } else {
            for (int i = 0; i < 3; ++i) q.F32(1.0f + i).F32(2).F32(-3).U8(32).U8(0xFF);
        }
        MeshObject object;
        StdoutCapture capture;
        const bool loaded = LoadBytes(object, q.bytes);
        const std::string said = capture.Finish();
        EXPECT_EQ(loaded, c.accepted) << c.version;
        if (!c.accepted) {
            EXPECT_EQ(said, "Wrong .qxm version.\n# read error\n") << c.version;
            // A refused version must leave no frames behind.
            EXPECT_EQ(object.FrameCount(), 0);
            continue;
        }
        ASSERT_EQ(object.FrameCount(), 1);
        const MeshCorner& second = object.frames[0].corners[1];
        if (c.version < 2.0) {
            EXPECT_EQ(second.x, (4 - 1) * 0.5f);
            EXPECT_EQ(second.y, (7 - 0) * 2.0f);
            EXPECT_EQ(second.z, (251 - 2) * 1.0f);
        } else {
            EXPECT_EQ(second.x, 2.0f);
            EXPECT_EQ(second.z, -3.0f);
        }
        EXPECT_EQ(second.ny, 1.0f);  // entry 32 is (0, 1, 0)
        EXPECT_EQ(second.colour, kNoColour);
        EXPECT_EQ(second.u, 1.0f);
    }
}

// A single four-corner polygon is fanned into two triangles of six corners, and each of the two
// frames supplies its own positions and normals for those six corners.
TEST(MeshFiles, TextFormFansPolygonsAndExpandsEveryFrame) {
    const std::string text =
        "QXMA 1.1  # a quad as one polygon, two frames\n"
        "4  0 0  1 0  1 1  0 1\n"
        "1  7 8 9  4  0 0  1 1  2 2  3 3\n"
        "2\n"
        "4  0 0 0 0 0 1   1 0 0 0 0 1   1 1 0 0 0 1   0 1 0 0 0 1\n"
        "4  0 0 5 0 1 0   2 0 5 0 1 0   2 2 5 0 1 0   0 2 5 0 1 0\n";
    MeshObject object;
    ASSERT_TRUE(LoadText(object, text));
    ASSERT_EQ(object.FrameCount(), 2);
    // The fan (0, 1, 2), (0, 2, 3).
    const int expected_vertex[6] = {0, 1, 2, 0, 2, 3};
    const float xs[4] = {0, 1, 1, 0}, ys[4] = {0, 0, 1, 1};
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(object.frames[f].CornerCount(), 6);
        for (int i = 0; i < 6; ++i) {
            const MeshCorner& c = object.frames[f].corners[i];
            const int v = expected_vertex[i];
            // Frame 1 places the quad at twice the size, at z = 5, with normal (0, 1, 0), while
            // the uvs stay those of the shared table.
            EXPECT_EQ(c.x, xs[v] * (f + 1));
            EXPECT_EQ(c.y, ys[v] * (f + 1));
            EXPECT_EQ(c.z, f * 5.0f);
            EXPECT_EQ(c.u, xs[v]);
            EXPECT_EQ(c.v, ys[v]);
            EXPECT_EQ(c.ny, f == 1 ? 1.0f : 0.0f);
            EXPECT_EQ(c.colour, kNoColour);
        }
    }
    // Version 1.0 has no normals in the file: each triangle gets its face normal.
    MeshObject old;
    // The three frame vertices are (0,0,0), (1,0,0) and (0,1,0). The cross product of (1,0,0) and
    // (0,1,0) is (0,0,1), so nz = 1.
    ASSERT_TRUE(LoadText(old, "QXMA 1.0 3 0 0 1 0 0 1 1 0 0 0 3 0 0 1 1 2 2 1 3 0 0 0 1 0 0 0 1 0"));
    ASSERT_EQ(old.frames[0].CornerCount(), 3);
    EXPECT_EQ(old.frames[0].corners[2].nz, 1.0f);
}

struct HostileCase {
    const char* name;
    std::string bytes;
    const char* said;  // what the loader prints
};

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    const std::string good = OneTriangleV2().Text();
    // Builds a copy of the good file with a 32-bit value written low byte first at the given
    // offset. The case names give the field each offset holds.
    auto with = [&](size_t offset, uint32_t value) {
        std::string b = good;
        for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>(value >> (8 * i));
        return b;
    };
    cases.push_back({"frame count past the file", with(12, 0x7FFFFFFF), "# read error\n"});
    cases.push_back({"negative frame count", with(12, 0xFFFFFFFF), "# read error\n"});
    cases.push_back({"palette count past the file", with(16, 0x40000000), "# read error\n"});
    cases.push_back({"uv count past the file", with(20, 0x20000000), "# read error\n"});
    cases.push_back({"corner count other than the uv count", with(52, 2), "# read error\n"});
    std::string bad_normal = good;
    // The test expects index 162 to fall past the normal table; entry 161 is checked above.
    bad_normal[56 + 12] = static_cast<char>(162);
    cases.push_back({"normal index past the table", bad_normal, "# read error\n"});
    std::string bad_palette = good;
    // The good file's palette holds no entry at index 1.
    bad_palette[56 + 13] = 1;
    cases.push_back({"palette index past the palette", bad_palette, "# read error\n"});
    cases.push_back({"text: malformed number", "QXMA 1.1 1 0 0.5x 0 0", "# read error\n"});
    cases.push_back({"text: vertex index past the frame",
                     "QXMA 1.1 1 0 0 1 0 0 0 3 0 0 1 0 5 0 1 3 0 0 0 0 0 1 1 0 0 0 0 1 0 1 0 0 0 1", "# read error\n"});
    cases.push_back({"text: uv index past the table", "QXMA 1.1 1 0 0 1 0 0 0 3 0 0 1 1 2 0 0", "# read error\n"});
    cases.push_back({"text: a count larger than the file", "QXMA 1.1 2000000000 0 0", "# read error\n"});
    cases.push_back({"text: truncated", "QXMA 1.1 2 0 0 1", "# read error\n"});
    // The last two cases are refused without any message.
    cases.push_back({"text: version above 1.1", "QXMA 1.2 0 0 0", ""});
    cases.push_back({"text: another first word", "QXMB 1.0 0 0 0", ""});
    // Millions of corners from a few bytes: every frame repeats the same polygon list.
    std::string many = "QXMA 1.0 1 0 0 1 0 0 0 1000000";
    for (int i = 0; i < 1000000; ++i) many += " 0 0";
    many += " 8";
    for (int f = 0; f < 8; ++f) many += " 1 0 0 0";
    cases.push_back({"text: corners beyond the limit", many, "# malloc error\n"});
    return cases;
}

// Each case starts from a full SampleObject, so the test can see that a failed load clears both
// the frames and the palette.
TEST(MeshFiles, HostileFilesFailCleanlyAndLeaveTheObjectCleared) {
    for (const HostileCase& c : HostileCases()) {
        MeshObject object = SampleObject();
        StdoutCapture capture;
        EXPECT_FALSE(LoadText(object, c.bytes)) << c.name;
        EXPECT_EQ(capture.Finish(), c.said) << c.name;
        EXPECT_EQ(object.FrameCount(), 0) << c.name;
        EXPECT_TRUE(object.palette.empty()) << c.name;
    }
}

TEST(MeshFiles, EveryTruncationOfAGoodFileFails) {
    const std::vector<uint8_t> good = MeshFileBytes(SampleObject());
    MeshObject object;
    ASSERT_TRUE(LoadBytes(object, good));
    // Every prefix of the good file fails, from 0 bytes up to one byte short of the whole. The
    // full file loaded just above.
    for (size_t size = 0; size < good.size(); ++size) {
        // A copy of exactly `size` bytes, so that the sanitizers see any read past it.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
        StdoutCapture capture;
        EXPECT_FALSE(LoadMeshBytes(object, cut.data(), cut.size())) << size;
        EXPECT_EQ(object.FrameCount(), 0);
    }
}

TEST(MeshFiles, LoadsFromMemoryNamesAndFailsSilentlyOnMissingFiles) {
    const std::vector<uint8_t> bytes = MeshFileBytes(SampleObject());
    MeshObject object;
    // MemoryFileName makes a name for the byte buffer, so loading from memory uses the same call
    // as loading from disk.
    ASSERT_TRUE(LoadMeshFile(object, MemoryFileName(bytes.data(), static_cast<uint32_t>(bytes.size()))));
    EXPECT_EQ(object.FrameCount(), 2);
    ScratchFolder folder;
    StdoutCapture capture;
    EXPECT_FALSE(LoadMeshFile(object, "missing.qxm"));
    // A missing file gets no "# " line from the mesh loader, and the previous object's frames are
    // still cleared.
    EXPECT_EQ(capture.Finish().find("# "), std::string::npos);  // only the file layer's own line
    EXPECT_EQ(object.FrameCount(), 0);
}

TEST(MeshCompile, WhiteAndUncolouredCornersCompileWithoutColours) {
    MeshObjectX plain;
    plain.frames.resize(2);
    for (auto& frame : plain.frames)
        for (int i = 0; i < 6; ++i) {
            MeshCorner c;
            c.x = static_cast<float>(i);
            // Odd corners are white, and even corners get kNoColour minus 0, 2 or 1. The checks
            // below expect corners 1 and 2 to read as 1.0 in their channels.
            SetCornerColour(c, i % 2 ? 0xFFFFFFu : kNoColour - static_cast<uint32_t>(i % 3));
            frame.corners.push_back(c);
        }
    EXPECT_EQ(plain.frames[0].corners[1].r, 1.0f);
    EXPECT_EQ(plain.frames[0].corners[2].g, 1.0f);
    CompileMesh(plain);
    // CompileMesh makes one list per frame, and first_list + 1 is frame 1's list. With only white
    // and uncoloured corners, the list carries no colours.
    ASSERT_EQ(plain.list_count, 2);
    const DrawBatch& list = Pipeline().lists[plain.first_list + 1];
    EXPECT_EQ(list.has_colors, 0);
    EXPECT_EQ(list.has_normals, 1);
    EXPECT_EQ(list.has_texcoords, 1);
    EXPECT_EQ(list.vertex_count, 6);
    // Positions are stored in 16.16 fixed point, so corner 4 at x = 4 becomes 4 * 65536.
    EXPECT_EQ(list.vertices[4].x, 4 * 65536);

    MeshObjectX coloured = plain;
    // The copy starts with first_list = -1 rather than plain's value. The second compile below
    // shows that a first_list already set is kept.
    coloured.first_list = -1;
    // A single green corner is enough for frame 1's list to carry colours. That corner gets r = 0
    // and g = 65536, while uncoloured corners are written as white.
    SetCornerColour(coloured.frames[1].corners[3], 0x00FF00u);
    CompileMesh(coloured);
    const DrawBatch& coloured_list = Pipeline().lists[coloured.first_list + 1];
    EXPECT_EQ(coloured_list.has_colors, 1);
    EXPECT_EQ(coloured_list.vertices[3].r, 0);
    EXPECT_EQ(coloured_list.vertices[3].g, 65536);
    EXPECT_EQ(coloured_list.vertices[2].b, 65536);  // uncoloured: white
    // Recompiling the same object reuses its lists.
    const int32_t first = coloured.first_list;
    CompileMesh(coloured);
    EXPECT_EQ(coloured.first_list, first);
}

TEST(MeshBounds, CentreIsTheMeanOfTheCornersAndRadiusTheFarthest) {
    MeshObjectX object;
    object.frames.resize(1);
    const float points[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 8, 0}, {4, 8, 4}};
    for (const auto& p : points) {
        MeshCorner c;
        c.x = p[0];
        c.y = p[1];
        c.z = p[2];
        object.frames[0].corners.push_back(c);
    }
    // The mean of the corners is (8/4, 16/4, 4/4) = (2, 4, 1). The first three corners lie
    // sqrt(21) from it, and (4, 8, 4) lies sqrt(4 + 16 + 9) = sqrt(29) away, so the radius is
    // sqrt(29).
    ComputeBounds(object);
    EXPECT_EQ(object.frames[0].center[0], 2.0f);
    EXPECT_EQ(object.frames[0].center[1], 4.0f);
    EXPECT_EQ(object.frames[0].center[2], 1.0f);
    EXPECT_FLOAT_EQ(object.frames[0].radius, std::sqrt(4.0f + 16 + 9));
}

}  // namespace
