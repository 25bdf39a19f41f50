// Meshes: MeshObject (animated triangle meshes held as key frames of corners), MeshObjectX (the same with one
// compiled draw list per frame and a bounding sphere per frame), the QXM files they are loaded from and saved
// to, and the table of 162 unit normals that files store normals as indices into.
//
// A frame is a flat list of corners; every three consecutive corners form a triangle. Every frame of an
// object has the same number of corners and corner i of every frame has the same texture coordinate.
//
// QXM binary form (little-endian): magic 0x00C6B317, the version as a double (2.0 when written; 1.02 .. 2.0
// read), frame count F, palette count P, texture-coordinate count T, P colours, T pairs (u, v), then F frames.
// A version 2.0 frame is a corner count and per corner x, y, z (floats), a normal index (byte) and a palette
// index (signed byte). Older frames are a corner count, an origin and a scale (three floats each) and per
// corner three quantised bytes and two index bytes (normal, palette); a position is (q - origin) * scale.
// QXM text form: "QXMA", a version (at most 1.1), the texture coordinates, polygons of (vertex, texture
// coordinate) pairs shared by all frames, then per frame its vertices (with normals from version 1.1 on).
//
// Every count, index and size in a file is treated as hostile: a file that does not add up fails with
// "# read error" (or "# malloc error" when memory runs out) and leaves the object cleared. A negative palette
// index means "no colour"; a palette index at or past the palette's end, a normal index past the table, a
// frame whose corner count differs from the number of texture coordinates, or more than kMaxMeshCorners
// corners in all frames together, make the file unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/basic_string.h"

// The normal table: the 162 unit vertex normals of the Quake II MD2 model format.
constexpr int32_t kMeshNormalCount = 162;
extern const float kMeshNormals[kMeshNormalCount][3];

// Colours 0xFFFFFFFC and above mean "no colour" (drawn white).
constexpr uint32_t kFirstUncolouredValue = 0xFFFFFFFCu;
constexpr uint32_t kNoColour = 0xFFFFFFFFu;

// Corners over all frames of one object: 4 Mi (about 200 MB of corners), far beyond what the handheld draws.
constexpr int64_t kMaxMeshCorners = int64_t{1} << 22;

constexpr uint32_t kQxmMagic = 0x00C6B317u;

struct MeshCorner {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    float u = 0, v = 0;
    uint32_t colour = kNoColour;  // as stored in the palette (0x00BBGGRR), or uncoloured
    int8_t palette_index = -1;    // -1: no palette entry
    float r = 1, g = 1, b = 1;    // the colour decoded to 0 .. 1
};

struct MeshFrame {
    std::vector<MeshCorner> corners;
    float center[3] = {0, 0, 0};
    float radius = 0;

    int32_t CornerCount() const { return static_cast<int32_t>(corners.size()); }
};

class MeshObject {
public:
    virtual ~MeshObject() = default;

    std::vector<MeshFrame> frames;
    std::vector<int32_t> palette;

    int32_t FrameCount() const { return static_cast<int32_t>(frames.size()); }
};

class MeshObjectX : public MeshObject {
public:
    // Records one draw list per frame (see CompileMesh). Running out of memory is runtime error 7.
    virtual void Compile();

    int32_t first_list = -1;  // the first of this object's draw lists in the pipeline's table; -1 for none
    int32_t list_count = 0;

private:
    void RecordFrames();
};

// r, g, b of a stored colour: red in bits 0..7, green 8..15, blue 16..23; uncoloured gives 1, 1, 1.
void DecodeCornerColour(uint32_t colour, float& r, float& g, float& b);
// Sets a corner's colour and its decoded r, g, b.
void SetCornerColour(MeshCorner& corner, uint32_t colour);

// The index of the table entry nearest to a normal, as stored on save: the normal is normalised when its
// squared length exceeds 1e-7, then the entry t minimising |n . (n - t)| is taken (the first of equal ones).
int32_t QuantiseNormal(float nx, float ny, float nz);

// Frees all frames and the palette.
void ClearMesh(MeshObject& object);
// Reads a binary or text QXM file (through the file layer, so names are case-corrected and found in the
// resource pack). True on success; on failure the object is left cleared.
bool LoadMeshFile(MeshObject& object, const BasicString& path);
// Reads a QXM file held in memory, with the same rules.
bool LoadMeshBytes(MeshObject& object, const uint8_t* data, size_t size);
// Writes the binary form, version 2.0. False without writing when the object has no frames, its frames differ
// in corner count or the path is a "mem://" name; "can't write to file: <path>" when it cannot be written.
bool SaveMeshFile(const MeshObject& object, const BasicString& path);
// The bytes SaveMeshFile writes (empty when the object cannot be saved).
std::vector<uint8_t> MeshFileBytes(const MeshObject& object);
// Records one draw list per frame: triangles with positions, normals and texture coordinates, and corner
// colours only when some corner is coloured other than white.
void CompileMesh(MeshObjectX& object);
// Per frame: center = the mean of the corner positions, radius = the largest distance of a corner from it.
void ComputeBounds(MeshObjectX& object);
