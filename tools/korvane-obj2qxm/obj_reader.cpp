// The OBJ reader of the converter.
#include "obj_reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// One "v" statement: its position and either packed colour bytes or kNoColour when the line gave
// no r g b.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};

// Accepts a word only if strtof consumes all of it, reports no range error and yields a finite
// value, so "1.5x", "1e50" and "nan" are all rejected and out is left unchanged.
bool ParseFloat(const std::string& word, float& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float value = strtof(word.c_str(), &end);
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// A 1-based or negative OBJ index into a list of `count` items; false when it names none.
bool ParseIndex(const std::string& word, size_t count, size_t& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = strtoll(word.c_str(), &end, 10);
    if (end != word.c_str() + word.size() || errno == ERANGE || value == 0) return false;
    // Positive indices count from 1 and negative ones back from the end: with count 5, "3"
    // resolves to 2, "-1" to 4, and "-6" to -1, which the next check rejects; "0" was already
    // refused above.
    const long long resolved = value > 0 ? value - 1 : static_cast<long long>(count) + value;
    if (resolved < 0 || resolved >= static_cast<long long>(count)) return false;
    out = static_cast<size_t>(resolved);
    return true;
}

uint8_t ColourByte(float value) {
    // Clamps to 0..1 and rounds to the nearest byte, so 0.5 becomes lround(127.5) = 128 and 1.7
    // becomes 255.
    const float clamped = value < 0 ? 0 : value > 1 ? 1 : value;
    return static_cast<uint8_t>(std::lround(clamped * 255));
}

}  // namespace

bool ReadObjFrame(const std::string& text, MeshFrame& frame, ObjProblem& problem) {
    std::vector<Vertex> positions;
    std::vector<float> uvs, normals;
    // Corners are cleared first so a reused frame does not keep faces from an earlier read;
    // positions, uvs and normals are local and start empty for every file.
    frame.corners.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& message) {
        problem.line = number;
        problem.message = message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Everything from '#' on is dropped before the keyword is read, so a line holding only a
        // comment is skipped like a blank one.
        const size_t comment = line.find('#');
        if (comment != std::string::npos) line.erase(comment);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) continue;
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        if (keyword == "v") {
            // With four words the fourth lands in v[3] but is not used; only six words produce a
            // colour, and the defaults of 1 are never read.
            if (args.size() != 3 && args.size() != 4 && args.size() != 6)
                return fail("a vertex needs x y z (and optionally w, or r g b)");
            float v[6] = {0, 0, 0, 1, 1, 1};
            for (size_t i = 0; i < args.size(); ++i)
                if (!ParseFloat(args[i], v[i])) return fail("not a number: \"" + args[i] + "\"");
            uint32_t colour = kNoColour;
            if (args.size() == 6)
                colour = ColourByte(v[3]) | (uint32_t{ColourByte(v[4])} << 8) | (uint32_t{ColourByte(v[5])} << 16);
            positions.push_back({v[0], v[1], v[2], colour});
        } else if (keyword == "vt") {
            if (args.empty() || args.size() > 3) return fail("a texture coordinate needs u (v, w)");
            float t[3] = {0, 0, 0};
            for (size_t i = 0; i < args.size(); ++i)
                if (!ParseFloat(args[i], t[i])) return fail("not a number: \"" + args[i] + "\"");
            // Only u and v are kept, so uvs holds pairs and indices into it are checked against
            // uvs.size() / 2.
            uvs.push_back(t[0]);
            uvs.push_back(t[1]);
        } else if (keyword == "vn") {
            if (args.size() != 3) return fail("a normal needs x y z");
            float n[3];
            for (size_t i = 0; i < 3; ++i)
                if (!ParseFloat(args[i], n[i])) return fail("not a number: \"" + args[i] + "\"");
            normals.insert(normals.end(), n, n + 3);
        } else if (keyword == "f") {
            if (args.size() < 3) return fail("a face needs at least three corners");
            std::vector<MeshCorner> corners;
            std::vector<bool> has_normal;
            for (const std::string& arg : args) {
                // v, v/t, v//n or v/t/n
                std::string parts[3];
                // part counts slashes: "4//2" leaves parts {"4", "", "2"} with part 2, and a third
                // slash fails at once.
                int part = 0;
                for (char c : arg) {
                    if (c == '/') {
                        if (++part > 2) return fail("a face corner has too many parts: \"" + arg + "\"");
                    } else {
                        parts[part] += c;
                    }
                }
                size_t v, t, n;
                if (!ParseIndex(parts[0], positions.size(), v)) return fail("no such vertex: \"" + arg + "\"");
                MeshCorner corner;
                corner.x = positions[v].x;
                corner.y = positions[v].y;
                corner.z = positions[v].z;
                SetCornerColour(corner, positions[v].colour);
                // An empty texture part, as in "v//n", leaves u and v at the MeshCorner defaults.
                if (part >= 1 && !parts[1].empty()) {
                    if (!ParseIndex(parts[1], uvs.size() / 2, t))
                        return fail("no such texture coordinate: \"" + arg + "\"");
                    corner.u = uvs[t * 2];
                    corner.v = uvs[t * 2 + 1];
                }
                bool normal = false;
                // A trailing slash such as "1/2/" gives part 2 with an empty index, which
                // ParseIndex refuses, so it reports "no such normal".
                if (part == 2) {
                    if (!ParseIndex(parts[2], normals.size() / 3, n)) return fail("no such normal: \"" + arg + "\"");
                    corner.nx = normals[n * 3];
                    corner.ny = normals[n * 3 + 1];
                    corner.nz = normals[n * 3 + 2];
                    normal = true;
                }
                corners.push_back(corner);
                has_normal.push_back(normal);
            }
            // Fanned: (0, k - 1, k).
            for (size_t k = 2; k < corners.size(); ++k) {
                const size_t picked[3] = {0, k - 1, k};
                const MeshCorner& a = corners[0];
                const MeshCorner& b = corners[k - 1];
                const MeshCorner& c = corners[k];
                const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
                // The cross product of the two edges; for a degenerate triangle its length is 0
                // and the normal stays the zero vector.
                float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
                const float length = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
                if (length > 0)
                    for (float& value : face) value /= length;
                for (size_t i : picked) {
                    MeshCorner corner = corners[i];
                    if (!has_normal[i]) {
                        corner.nx = face[0];
                        corner.ny = face[1];
                        corner.nz = face[2];
                    }
                    frame.corners.push_back(corner);
                }
            }
            // The limit is checked after every face, so the read stops at the face that first
            // passes kMaxMeshCorners.
            if (static_cast<int64_t>(frame.corners.size()) > kMaxMeshCorners) return fail("too many triangles");
        } else if (keyword == "o" || keyword == "g" || keyword == "s" || keyword == "usemtl" || keyword == "mtllib" ||
                   keyword == "l" || keyword == "p" || keyword == "vp") {
            continue;
        } else {
            return fail("unknown statement \"" + keyword + "\"");
        }
    }
    if (frame.corners.empty()) {
        problem.line = 0;
        problem.message = "no faces";
        return false;
    }
    return true;
}

bool JoinObjFrames(std::vector<MeshFrame>& frames, MeshObject& object, std::string& problem) {
    ClearMesh(object);
    if (frames.empty()) {
        problem = "no frames";
        return false;
    }
    const size_t corners = frames[0].corners.size();
    for (size_t f = 0; f < frames.size(); ++f)
        if (frames[f].corners.size() != corners) {
            problem = "frame " + std::to_string(f + 1) + " has " + std::to_string(frames[f].corners.size()) +
                      " corners, the first one " + std::to_string(corners);
            return false;
        }
    // The product is formed in 64 bits so a large corner count times many frames cannot wrap
    // before the comparison.
    if (static_cast<int64_t>(corners) * static_cast<int64_t>(frames.size()) > kMaxMeshCorners) {
        problem = "too many corners";
        return false;
    }
    // The frames are moved into the object, so the caller's vector should not be relied on after a
    // successful join.
    object.frames = std::move(frames);
    for (MeshFrame& frame : object.frames)
        for (size_t i = 0; i < corners; ++i) {
            // Each frame's texture coordinates are overwritten, corner by corner, with those of
            // the first frame; frame 0 copies onto itself.
            frame.corners[i].u = object.frames[0].corners[i].u;
            frame.corners[i].v = object.frames[0].corners[i].v;
        }
    return true;
}
