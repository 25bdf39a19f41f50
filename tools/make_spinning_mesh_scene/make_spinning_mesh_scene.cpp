// make_spinning_mesh_scene: the spinning-mesh example's data, written by its build: a ball as a Wavefront
// OBJ file (rings of quads, a fan of triangles at each pole, texture coordinates wrapped around it), its two
// pictures (plain and highlighted) and the scene file that names them. The build then turns the OBJ into a
// QXM mesh with korvane-obj2qxm, as a user would with a mesh from a modeller.
//
// Usage: make_spinning_mesh_scene FOLDER
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "video/image_files.h"

namespace {

bool WriteBall(const std::string& path) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    const int rings = 12, segments = 16;
    const double pi = 3.14159265358979323846;
    fprintf(file, "# a ball of %d rings and %d segments\no ball\n", rings, segments);
    // The two poles, then the inner rings; one extra column of vertices closes the texture seam.
    fprintf(file, "v 0 1.5 0\nv 0 -1.5 0\n");
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double a = pi * r / rings, b = 2 * pi * s / segments;
            fprintf(file, "v %.6f %.6f %.6f\nvn %.6f %.6f %.6f\nvt %.6f %.6f\n", 1.5 * std::sin(a) * std::cos(b),
                    1.5 * std::cos(a), -1.5 * std::sin(a) * std::sin(b), std::sin(a) * std::cos(b), std::cos(a),
                    -std::sin(a) * std::sin(b), 2.0 * s / segments, 1.0 - static_cast<double>(r) / rings);
        }
    fprintf(file, "vn 0 1 0\nvn 0 -1 0\nvt 0.5 1\nvt 0.5 0\n");
    auto vertex = [&](int r, int s) { return 3 + (r - 1) * (segments + 1) + s; };  // 1-based; rings 1..rings-1
    for (int s = 0; s < segments; ++s) {
        // Pole caps use the negative indices of the last two normals and texture coordinates.
        fprintf(file, "f 1/-2/-2 %d/%d/%d %d/%d/%d\n", vertex(1, s), vertex(1, s) - 2, vertex(1, s) - 2,
                vertex(1, s + 1), vertex(1, s + 1) - 2, vertex(1, s + 1) - 2);
        fprintf(file, "f 2/-1/-1 %d/%d/%d %d/%d/%d\n", vertex(rings - 1, s + 1), vertex(rings - 1, s + 1) - 2,
                vertex(rings - 1, s + 1) - 2, vertex(rings - 1, s), vertex(rings - 1, s) - 2, vertex(rings - 1, s) - 2);
        for (int r = 1; r + 1 < rings; ++r) {
            const int q[4] = {vertex(r, s), vertex(r + 1, s), vertex(r + 1, s + 1), vertex(r, s + 1)};
            fprintf(file, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", q[0], q[0] - 2, q[0] - 2, q[1], q[1] - 2, q[1] - 2,
                    q[2], q[2] - 2, q[2] - 2, q[3], q[3] - 2, q[3] - 2);
        }
    }
    return fclose(file) == 0;
}

// A checkerboard of two colours (0xRRGGBB) with a light border round every square.
bool WritePicture(const std::string& path, int first, int second) {
    std::vector<uint8_t> bgr(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool border = x % 16 == 0 || y % 16 == 0;
            const int colour = border ? 0xE0E0E0 : ((x / 16 + y / 16) % 2 ? first : second);
            uint8_t* p = &bgr[(y * 64 + x) * 3];
            p[0] = static_cast<uint8_t>(colour);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour >> 16);
        }
    return WriteImageFileExact(path.c_str(), bgr.data(), 64, 64, 64, 64) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_spinning_mesh_scene FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    mkdir(folder.c_str(), 0755);
    FILE* scene = fopen((folder + "/scene.ini").c_str(), "w");
    const bool ok = scene != nullptr && WriteBall(folder + "/ball.obj") &&
                    WritePicture(folder + "/ball.bmp", 0x2040C0, 0x102060) &&
                    WritePicture(folder + "/ball_lit.bmp", 0xFFC020, 0xC06010);
    if (scene != nullptr) {
        fputs("; The spinning-mesh example's scene: one ball, its picture and its highlighted picture.\n"
              "[textures]\ncount=2\n1=ball.bmp\n2=ball_lit.bmp\n"
              "[objects]\ncount=1\n1=ball.qxm\n1ta=0\n1tb=1\n",
              scene);
        fclose(scene);
    }
    if (!ok) {
        fprintf(stderr, "make_spinning_mesh_scene: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
