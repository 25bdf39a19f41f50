// The OBJ converter run as a program on OBJ files written at test time by a short Python script: quads and
// a pentagon fanned, negative indices, the v, v/t, v//n and v/t/n corner forms, vertex colours, two files as
// two frames; an OBJ written by Debian's meshio; malformed lines reported with their line numbers.
#include <gtest/gtest.h>

#include <string>

#include "scene3d/mesh.h"
#include "support/process_runner.h"
#include "support/scratch.h"

namespace {

const char* const kWriteObjFiles = R"(
import sys
folder = sys.argv[1]

def cube(scale):
    out = ['# a cube written by Python', 'o cube', 'mtllib none.mtl']
    for x in (-1, 1):
        for y in (-1, 1):
            for z in (-1, 1):
                out.append('v %g %g %g' % (x * scale, y * scale, z * scale))
    out += ['vt 0 0', 'vt 1 0', 'vt 1 1', 'vt 0 1', 'vn 0 0 1', 'vn 0 0 -1', 's off', 'usemtl none']
    # Corners numbered 1..8 as (x, y, z) bits 4, 2, 1; the +z face with negative indices.
    out.append('f -7/-4/-2 -3/-3/-2 -1/-2/-2 -5/-1/-2')   # 2 6 8 4, +z
    out.append('f 1//2 3//2 7//2 5//2')                  # -z
    out.append('f 5/1 7/2 8/3 6/4')                      # +x
    out.append('f 1 2 4 3')                              # -x
    out.append('f 3 4 8 7')                              # +y
    out.append('f 1 5 6 2   # -y')
    return '\n'.join(out) + '\n'

open(folder + '/frame1.obj', 'w').write(cube(1))
open(folder + '/frame2.obj', 'w').write(cube(2))
open(folder + '/pentagon.obj', 'w').write(
    'v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1.5 1 0 0 0 1\nv 0.5 2 0 1 1 1\nv -0.5 1 0 1 0 0\nf 1 2 3 4 5\n')
open(folder + '/bad.obj', 'w').write('v 0 0 0\nv 1 0 0\nv 0 1 zero\nf 1 2 3\n')
open(folder + '/badindex.obj', 'w').write('v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 -4\n')
)";

class ObjConverter : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs the script through env so that python3 is found on PATH; a failing script stops the
        // test and shows its stderr.
        const ProcessResult python = RunProgram({"/usr/bin/env", "python3", "-c", kWriteObjFiles, folder_.path()});
        ASSERT_EQ(python.exit_status, 0) << python.errors;
    }
    ProcessResult Convert(const std::vector<std::string>& inputs) {
        // The converter takes the output file first, then the OBJ inputs in frame order; every
        // path lies in the test's temporary folder.
        std::vector<std::string> argv = {std::string(KORVANE_TOOLS_DIR) + "/korvane-obj2qxm", folder_.File("out.qxm")};
        for (const std::string& input : inputs) argv.push_back(folder_.File(input));
        return RunProgram(argv);
    }
    TemporaryDirectory folder_;
};

TEST_F(ObjConverter, TwoObjFilesBecomeTwoFramesOfFannedTriangles) {
    const ProcessResult run = Convert({"frame1.obj", "frame2.obj"});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    MeshObject object;
    ASSERT_TRUE(LoadMeshFile(object, folder_.File("out.qxm").c_str()));
    ASSERT_EQ(object.FrameCount(), 2);
    // Six quads, each fanned into two triangles of three corners: 6 × 2 × 3 = 36.
    ASSERT_EQ(object.frames[0].CornerCount(), 36);
    // The first face (+z) with negative indices: corners 2, 6, 8, 4 = (-1,-1,1) (1,-1,1) (1,1,1) (-1,1,1),
    // fanned into (2, 6, 8) and (2, 8, 4).
    const float expected[6][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // The +z face's texture indices -4 -3 -2 -1 resolve to vt 1 to 4 of four, so the second
    // triangle repeats the first and third uv.
    const float uvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 6; ++i) {
            const MeshCorner& c = object.frames[f].corners[i];
            // Frame f was written at scale f + 1, so positions double in the second frame while
            // uvs and normals stay the same.
            EXPECT_EQ(c.x, expected[i][0] * (f + 1));
            EXPECT_EQ(c.y, expected[i][1] * (f + 1));
            EXPECT_EQ(c.z, expected[i][2] * (f + 1));
            EXPECT_EQ(c.u, uvs[i][0]);
            EXPECT_EQ(c.v, uvs[i][1]);
            EXPECT_EQ(c.nz, 1.0f);  // the file's normal (0, 0, 1)
        }
    // Corner 6 opens the second face, written 1//2 3//2 7//2 5//2, whose normal 2 is (0, 0, -1).
    EXPECT_EQ(object.frames[0].corners[6].nz, -1.0f);  // -z face, v//n
    // The -x face has no normals in the file: its face normal points along -x.
    EXPECT_EQ(object.frames[0].corners[18].nx, -1.0f);
    // The cube files give no vertex colours, so the corners carry the no-colour marker.
    EXPECT_EQ(object.frames[0].corners[18].colour, kNoColour);
}

TEST_F(ObjConverter, FacesOfAnySizeAreFannedAndVertexColoursKept) {
    const ProcessResult run = Convert({"pentagon.obj"});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    MeshObject object;
    ASSERT_TRUE(LoadMeshFile(object, folder_.File("out.qxm").c_str()));
    ASSERT_EQ(object.frames[0].CornerCount(), 9);  // (1,2,3) (1,3,4) (1,4,5)
    // The x of each fanned corner: vertices 1 2 3, then 1 3 4, then 1 4 5, with x = 0, 1, 1.5, 0.5
    // and -0.5 for vertices 1 to 5.
    const float xs[9] = {0, 1, 1.5f, 0, 1.5f, 0.5f, 0, 0.5f, -0.5f};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(object.frames[0].corners[i].x, xs[i]) << i;
    // The three extra numbers on a v line are r g b from 0 to 1; these expectations put red (1 0
    // 0) in the low byte and blue (0 0 1) in the third byte.
    EXPECT_EQ(object.frames[0].corners[0].colour, 0x0000FFu);  // red
    EXPECT_EQ(object.frames[0].corners[1].colour, 0x00FF00u);  // green
    EXPECT_EQ(object.frames[0].corners[2].colour, 0xFF0000u);  // blue
    // Corner 5 is the last corner of the second triangle, which is vertex 4, coloured 1 1 1.
    EXPECT_EQ(object.frames[0].corners[5].colour, 0xFFFFFFu);  // white
}

TEST_F(ObjConverter, ReadsWhatAnotherProgramsObjWriterMakes) {
    // Debian's meshio writes the OBJ: a pyramid of one quad and four triangles, in its own formatting.
    const char* const script = R"(
import sys, meshio, numpy as np
points = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0.5, 0.5, 1]], dtype=float)
cells = [('quad', np.array([[0, 3, 2, 1]])), ('triangle', np.array([[0, 1, 4], [1, 2, 4], [2, 3, 4], [3, 0, 4]]))]
meshio.write_points_cells(sys.argv[1], points, cells)
)";
    // Runs python3 by absolute path and writes into the folder the converter reads from.
    const ProcessResult python = RunProgram({"/usr/bin/python3", "-c", script, folder_.File("pyramid.obj")});
    // On failure the message names the package and the setup script option that provide meshio.
    ASSERT_EQ(python.exit_status, 0) << "python3-meshio (scripts/setup.sh --tests): " << python.errors;
    const ProcessResult run = Convert({"pyramid.obj"});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    MeshObject object;
    ASSERT_TRUE(LoadMeshFile(object, folder_.File("out.qxm").c_str()));
    // One quad fanned into 2 triangles, plus four triangles: (2 + 4) × 3 = 18 corners.
    ASSERT_EQ(object.frames[0].CornerCount(), 18);
    // The quad (1, 4, 3, 2) fanned into (1, 4, 3) and (1, 3, 2), facing down.
    const float xy[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(object.frames[0].corners[i].x, xy[i][0]) << i;
        EXPECT_EQ(object.frames[0].corners[i].y, xy[i][1]) << i;
        // The expected normal matches the quad's winding, which runs clockwise when seen from +z.
        EXPECT_EQ(object.frames[0].corners[i].nz, -1.0f) << i;
    }
    // Corner 8 is the third corner of triangle (0, 1, 4), which is point 4 of the array, the only
    // point at height 1.
    EXPECT_EQ(object.frames[0].corners[8].z, 1.0f);  // the apex
}

TEST_F(ObjConverter, MalformedLinesAndMismatchedFramesAreReported) {
    // Each input error exits with status 1 and reports the file name with its 1-based line number.
    ProcessResult run = Convert({"bad.obj"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("bad.obj:3: not a number: \"zero\""), std::string::npos) << run.errors;
    run = Convert({"badindex.obj"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.errors.find("badindex.obj:5: no such vertex: \"-4\""), std::string::npos) << run.errors;
    run = Convert({"frame1.obj", "pentagon.obj"});
    EXPECT_EQ(run.exit_status, 1);
    // frame1.obj yields 36 corners and pentagon.obj 9; frames must match the first frame's corner
    // count.
    EXPECT_NE(run.errors.find("frame 2 has 9 corners, the first one 36"), std::string::npos) << run.errors;
    run = Convert({"missing.obj"});
    EXPECT_EQ(run.exit_status, 1);
    // Giving no input at all exits with status 2, apart from the input errors above.
    run = Convert({});
    EXPECT_EQ(run.exit_status, 2);
}

}  // namespace
