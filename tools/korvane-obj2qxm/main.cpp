// korvane-obj2qxm: converts Wavefront OBJ files into a binary QXM mesh. Several OBJ files become the frames
// of an animation, in the order given; they must have the same faces.
//
//   korvane-obj2qxm OUTPUT.qxm FRAME1.obj [FRAME2.obj ...]
//
// A malformed line stops the conversion with "<file>:<line>: <problem>" on standard error and status 1.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "obj_reader.h"
#include "scene3d/mesh.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: korvane-obj2qxm OUTPUT.qxm FRAME1.obj [FRAME2.obj ...]\n");
        return 2;
    }
    std::vector<MeshFrame> frames;
    for (int i = 2; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        std::ostringstream text;
        text << file.rdbuf();
        MeshFrame frame;
        ObjProblem problem;
        if (!ReadObjFrame(text.str(), frame, problem)) {
            if (problem.line > 0)
                fprintf(stderr, "%s:%d: %s\n", argv[i], problem.line, problem.message.c_str());
            else
                fprintf(stderr, "%s: %s\n", argv[i], problem.message.c_str());
            return 1;
        }
        frames.push_back(std::move(frame));
    }
    MeshObject object;
    std::string problem;
    if (!JoinObjFrames(frames, object, problem)) {
        fprintf(stderr, "korvane-obj2qxm: %s\n", problem.c_str());
        return 1;
    }
    if (!SaveMeshFile(object, argv[1])) {
        fprintf(stderr, "korvane-obj2qxm: %s could not be written\n", argv[1]);
        return 1;
    }
    printf("%s: %d frame(s) of %d triangles\n", argv[1], object.FrameCount(), object.frames[0].CornerCount() / 3);
    return 0;
}
