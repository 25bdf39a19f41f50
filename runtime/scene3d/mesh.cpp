// Meshes and QXM files: the binary and text readers, the binary writer, normal quantisation, compiling frames
// into draw lists and their bounding spheres.
//
// A file is read whole into memory first (a "mem://" file is read where it lies) and parsed from a bounded
// view, so no count in the file can send a read past its end. The object is built aside and swapped in only
// when the whole file has been read.
#include "scene3d/mesh.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "files/case_paths.h"
#include "files/memory_file.h"
#include "files/pack_source.h"
#include "frame/program.h"
#include "rasterizer/pipeline.h"

namespace {

// Result of a reader; kSilentFailure makes the load fail without printing anything.
enum class ReadOutcome { kOk, kReadError, kMallocError, kSilentFailure };

// Reports a failed read as the mesh files do.
bool Report(ReadOutcome outcome) {
    // Only the two error outcomes print; true comes back for kOk alone.
    if (outcome == ReadOutcome::kReadError) puts("# read error");
    if (outcome == ReadOutcome::kMallocError) puts("# malloc error");
    return outcome == ReadOutcome::kOk;
}

// ---------------------------------------------------------------------------------------------------------
// Binary form

class ByteReader {
public:
    // A bounded cursor over a byte range: each read checks Remaining first and, when too few bytes
    // are left, returns false with the position unmoved.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Remaining() const { return size_ - position_; }
    bool Bytes(void* out, size_t count) {
        if (count > Remaining()) return false;
        memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    bool U32(uint32_t& out) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        // Bytes are assembled least significant first, so the value does not depend on the host's
        // byte order.
        out = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
        return true;
    }
    bool I32(int32_t& out) {
        uint32_t u;
        if (!U32(u)) return false;
        out = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float& out) {
        uint32_t u;
        if (!U32(u)) return false;
        memcpy(&out, &u, 4);
        return true;
    }
    bool F64(double& out) {
        uint32_t low, high;
        if (!U32(low) || !U32(high)) return false;
        // The low 32-bit word comes first in the data.
        const uint64_t bits = low | (uint64_t{high} << 32);
        memcpy(&out, &bits, 8);
        return true;
    }
    // Returns a pointer into the data rather than a copy; it is usable only while those bytes
    // live.
    const uint8_t* Take(size_t count) {
        if (count > Remaining()) return nullptr;
        const uint8_t* at = data_ + position_;
        position_ += count;
        return at;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Fills a corner's normal and colour from its two index bytes; false when either is out of range.
bool SetCornerIndices(MeshCorner& corner, uint8_t normal_index, int8_t palette_index,
                      const std::vector<int32_t>& palette) {
    // The normal byte selects a row of kMeshNormals; anything past the table fails the corner.
    if (normal_index >= kMeshNormalCount) return false;
    corner.nx = kMeshNormals[normal_index][0];
    corner.ny = kMeshNormals[normal_index][1];
    corner.nz = kMeshNormals[normal_index][2];
    // A negative palette byte (0x80 to 0xFF read as int8_t) means no colour: index -1 and
    // kNoColour.
    if (palette_index < 0) {
        corner.palette_index = -1;
        SetCornerColour(corner, kNoColour);
        return true;
    }
    if (static_cast<size_t>(palette_index) >= palette.size()) return false;
    corner.palette_index = palette_index;
    SetCornerColour(corner, static_cast<uint32_t>(palette[static_cast<size_t>(palette_index)]));
    return true;
}

ReadOutcome ReadBinary(MeshObject& object, ByteReader& in) {
    uint32_t magic;
    double version;
    int32_t frame_count, palette_count, uv_count;
    // Header: magic, a double version, then frame, palette and corner counts as int32.
    if (!in.U32(magic) || magic != kQxmMagic || !in.F64(version)) return ReadOutcome::kReadError;
    // Versions 1.02 to 2.0 inclusive are read; a NaN version fails the comparison.
    if (!(version >= 1.02 && version <= 2.0)) {
        puts("Wrong .qxm version.");
        return ReadOutcome::kReadError;
    }
    if (!in.I32(frame_count) || !in.I32(palette_count) || !in.I32(uv_count)) return ReadOutcome::kReadError;
    if (frame_count < 0 || palette_count < 0 || uv_count < 0) return ReadOutcome::kReadError;
    // Every count must fit in what is left of the file before anything is allocated for it.
    if (static_cast<uint64_t>(palette_count) * 4 > in.Remaining()) return ReadOutcome::kReadError;
    object.palette.resize(static_cast<size_t>(palette_count));
    // The reads are not checked one by one because the size check above guarantees palette_count *
    // 4 bytes.
    for (int32_t& colour : object.palette) in.I32(colour);
    if (static_cast<uint64_t>(uv_count) * 8 > in.Remaining()) return ReadOutcome::kReadError;
    // Two floats per corner, u then v; every frame shares them, corner i taking pair i.
    std::vector<float> uvs(static_cast<size_t>(uv_count) * 2);
    for (float& value : uvs) in.F32(value);
    const bool quantised = version < 2.0;
    // Smallest size of one frame: a 4-byte corner count, 24 bytes of origin and scale when
    // quantised, and 5 or 14 bytes per corner. 100 quantised corners need 4 + 24 + 500 = 528
    // bytes.
    const uint64_t frame_bytes = quantised ? 4 + 24 + uint64_t{5} * uv_count : 4 + uint64_t{14} * uv_count;
    if (static_cast<uint64_t>(frame_count) * frame_bytes > in.Remaining()) return ReadOutcome::kReadError;
    // The corner total over all frames is capped before any frame is allocated.
    if (static_cast<int64_t>(frame_count) * uv_count > kMaxMeshCorners) return ReadOutcome::kMallocError;
    object.frames.resize(static_cast<size_t>(frame_count));
    for (MeshFrame& frame : object.frames) {
        int32_t corner_count;
        // Every frame must repeat the header's corner count, since corner i pairs with texture
        // coordinate i.
        if (!in.I32(corner_count) || corner_count != uv_count) return ReadOutcome::kReadError;
        float origin[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
        if (quantised)
            for (float* value : {&origin[0], &origin[1], &origin[2], &scale[0], &scale[1], &scale[2]})
                if (!in.F32(*value)) return ReadOutcome::kReadError;
        const size_t record = quantised ? 5 : 14;
        const uint8_t* bytes = in.Take(record * static_cast<size_t>(corner_count));
        if (bytes == nullptr) return ReadOutcome::kReadError;
        frame.corners.resize(static_cast<size_t>(corner_count));
        for (int32_t i = 0; i < corner_count; ++i) {
            MeshCorner& corner = frame.corners[static_cast<size_t>(i)];
            const uint8_t* p = bytes + record * static_cast<size_t>(i);
            uint8_t normal_index;
            int8_t palette_index;
            if (quantised) {
                // A position byte decodes as (byte - origin) * scale: byte 200, origin 100, scale
                // 0.5 give 50.
                corner.x = (p[0] - origin[0]) * scale[0];
                corner.y = (p[1] - origin[1]) * scale[1];
                corner.z = (p[2] - origin[2]) * scale[2];
                normal_index = p[3];
                palette_index = static_cast<int8_t>(p[4]);
            } else {
                // Reading the 12 position bytes through a ByteReader decodes them little-endian;
                // these reads cannot fail, as the record was taken whole.
                ByteReader fields(p, 12);
                fields.F32(corner.x);
                fields.F32(corner.y);
                fields.F32(corner.z);
                normal_index = p[12];
                palette_index = static_cast<int8_t>(p[13]);
            }
            // One bad index in any corner fails the whole load.
            if (!SetCornerIndices(corner, normal_index, palette_index, object.palette)) return ReadOutcome::kReadError;
            corner.u = uvs[static_cast<size_t>(i) * 2];
            corner.v = uvs[static_cast<size_t>(i) * 2 + 1];
        }
    }
    return ReadOutcome::kOk;
}

// ---------------------------------------------------------------------------------------------------------
// Text form

// Whitespace-separated words; '#' starts a comment that runs to the end of the line.
class WordReader {
public:
    // A view over the bytes; no terminator is assumed, position bounds every read.
    WordReader(const uint8_t* data, size_t size) : data_(reinterpret_cast<const char*>(data)), size_(size) {}

    // Skips whitespace and '#' comments, then takes characters up to the next whitespace or '#',
    // so "1.5#x" yields "1.5" and leaves the comment for the next call. False at the end of the
    // data.
    bool Word(std::string& out) {
        for (;;) {
            while (position_ < size_ && IsSpace(data_[position_])) ++position_;
            if (position_ < size_ && data_[position_] == '#') {
                while (position_ < size_ && data_[position_] != '\n') ++position_;
                continue;
            }
            break;
        }
        if (position_ >= size_) return false;
        const size_t start = position_;
        while (position_ < size_ && !IsSpace(data_[position_]) && data_[position_] != '#') ++position_;
        out.assign(data_ + start, position_ - start);
        return true;
    }
    // A whole word that is a finite number.
    bool Number(double& out) {
        // Over-long words are refused before converting; strtod must consume the whole word, so
        // "1.5x" fails, and infinities and NaN are refused.
        if (!Word(word_) || word_.size() > 64) return false;
        char* end = nullptr;
        out = strtod(word_.c_str(), &end);
        return end == word_.c_str() + word_.size() && std::isfinite(out);
    }
    bool Float(float& out) {
        double value;
        // Magnitudes above the largest float are refused, so the narrowing never produces
        // infinity.
        if (!Number(value) || std::fabs(value) > 3.4028234663852886e38) return false;
        out = static_cast<float>(value);
        return true;
    }
    // A whole word that is an integer in [low, high].
    bool Integer(int64_t& out, int64_t low, int64_t high) {
        // errno is cleared first so an out-of-range strtoll is caught; the whole word must convert
        // and land in [low, high].
        if (!Word(word_) || word_.size() > 20) return false;
        char* end = nullptr;
        errno = 0;
        const long long value = strtoll(word_.c_str(), &end, 10);
        if (errno != 0 || end != word_.c_str() + word_.size() || value < low || value > high) return false;
        out = value;
        return true;
    }
    // Every further number needs at least two bytes (a digit and a separator), the last one byte.
    uint64_t MaxWordsLeft() const { return (size_ - position_) / 2 + 1; }

private:
    // The six characters isspace accepts in the C locale, without depending on the current locale.
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    const char* data_;
    size_t size_;
    size_t position_ = 0;
    std::string word_;
};

ReadOutcome ReadText(MeshObject& object, WordReader& in) {
    std::string first;
    double version;
    // Data not starting with the word QXMA, or naming a version above 1.1, fails without a
    // message.
    if (!in.Word(first) || first != "QXMA") return ReadOutcome::kSilentFailure;
    if (!in.Number(version)) return ReadOutcome::kReadError;
    if (version > 1.1) return ReadOutcome::kSilentFailure;
    // From 1.1 each vertex carries a normal after its position.
    const bool has_normals = version >= 1.1;

    int64_t uv_count;
    // Each count is checked against MaxWordsLeft before anything is sized by it: with 10 bytes
    // left at most 6 words remain, so uv_count 4 (8 words) fails.
    if (!in.Integer(uv_count, 0, INT32_MAX) || static_cast<uint64_t>(uv_count) * 2 > in.MaxWordsLeft())
        return ReadOutcome::kReadError;
    std::vector<float> uvs(static_cast<size_t>(uv_count) * 2);
    for (float& value : uvs)
        if (!in.Float(value)) return ReadOutcome::kReadError;

    // Polygons, fanned into triangles at once: three (vertex, texture coordinate) pairs per triangle.
    int64_t polygon_count;
    if (!in.Integer(polygon_count, 0, INT32_MAX) || static_cast<uint64_t>(polygon_count) * 4 > in.MaxWordsLeft())
        return ReadOutcome::kReadError;
    std::vector<int32_t> triangle_pairs;  // vertex, texture coordinate, per corner
    std::vector<int32_t> pairs;
    for (int64_t p = 0; p < polygon_count; ++p) {
        int64_t attribute, corner_count;
        // Three integers at the head of each polygon are range-checked and then discarded.
        for (int a = 0; a < 3; ++a)
            if (!in.Integer(attribute, INT32_MIN, INT32_MAX)) return ReadOutcome::kReadError;
        if (!in.Integer(corner_count, 0, INT32_MAX) || static_cast<uint64_t>(corner_count) * 2 > in.MaxWordsLeft())
            return ReadOutcome::kReadError;
        pairs.resize(static_cast<size_t>(corner_count) * 2);
        for (int32_t& index : pairs) {
            int64_t value;
            if (!in.Integer(value, 0, INT32_MAX)) return ReadOutcome::kReadError;
            index = static_cast<int32_t>(value);
        }
        // Fans each polygon from corner 0: five corners give (0, 1, 2), (0, 2, 3), (0, 3, 4);
        // fewer than three give nothing.
        for (int64_t k = 2; k < corner_count; ++k) {
            // Checked before each triangle so the corner list never grows past kMaxMeshCorners.
            if (static_cast<int64_t>(triangle_pairs.size()) / 2 + 3 > kMaxMeshCorners) return ReadOutcome::kMallocError;
            for (int64_t corner : {int64_t{0}, k - 1, k}) {
                triangle_pairs.push_back(pairs[static_cast<size_t>(corner) * 2]);
                triangle_pairs.push_back(pairs[static_cast<size_t>(corner) * 2 + 1]);
            }
        }
    }
    // Odd positions hold texture coordinate indices, checked once here against uv_count; vertex
    // indices are checked per frame below, since each frame has its own vertex count.
    for (size_t i = 1; i < triangle_pairs.size(); i += 2)
        if (triangle_pairs[i] >= uv_count) return ReadOutcome::kReadError;
    const int64_t corner_count = static_cast<int64_t>(triangle_pairs.size()) / 2;

    int64_t frame_count;
    if (!in.Integer(frame_count, 0, INT32_MAX) || static_cast<uint64_t>(frame_count) > in.MaxWordsLeft())
        return ReadOutcome::kReadError;
    // Both factors are bounded, so the product fits in int64; the cap matches the binary form.
    if (frame_count * corner_count > kMaxMeshCorners) return ReadOutcome::kMallocError;
    const int values_per_vertex = has_normals ? 6 : 3;
    std::vector<float> vertices;
    object.frames.resize(static_cast<size_t>(frame_count));
    for (MeshFrame& frame : object.frames) {
        int64_t vertex_count;
        if (!in.Integer(vertex_count, 0, INT32_MAX) ||
            static_cast<uint64_t>(vertex_count) * values_per_vertex > in.MaxWordsLeft())
            return ReadOutcome::kReadError;
        // The vertex buffer is reused; each frame reads a list of its own.
        vertices.resize(static_cast<size_t>(vertex_count) * values_per_vertex);
        for (float& value : vertices)
            if (!in.Float(value)) return ReadOutcome::kReadError;
        frame.corners.resize(static_cast<size_t>(corner_count));
        for (int64_t c = 0; c < corner_count; ++c) {
            const int32_t vertex = triangle_pairs[static_cast<size_t>(c) * 2];
            const int32_t uv = triangle_pairs[static_cast<size_t>(c) * 2 + 1];
            // A vertex index past this frame's vertices fails the load.
            if (vertex >= vertex_count) return ReadOutcome::kReadError;
            const float* v = &vertices[static_cast<size_t>(vertex) * values_per_vertex];
            MeshCorner& corner = frame.corners[static_cast<size_t>(c)];
            corner.x = v[0];
            corner.y = v[1];
            corner.z = v[2];
            if (has_normals) {
                corner.nx = v[3];
                corner.ny = v[4];
                corner.nz = v[5];
            }
            corner.u = uvs[static_cast<size_t>(uv) * 2];
            corner.v = uvs[static_cast<size_t>(uv) * 2 + 1];
        }
        // Files before version 1.1 carry no normals: each triangle gets its face normal.
        if (!has_normals)
            for (int64_t t = 0; t + 2 < corner_count; t += 3) {
                MeshCorner* k = &frame.corners[static_cast<size_t>(t)];
                const float ax = k[1].x - k[0].x, ay = k[1].y - k[0].y, az = k[1].z - k[0].z;
                const float bx = k[2].x - k[0].x, by = k[2].y - k[0].y, bz = k[2].z - k[0].z;
                float n[3] = {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A degenerate triangle keeps the zero vector as its normal.
                if (length > 0)
                    for (float& value : n) value /= length;
                for (int i = 0; i < 3; ++i) {
                    k[i].nx = n[0];
                    k[i].ny = n[1];
                    k[i].nz = n[2];
                }
            }
    }
    return ReadOutcome::kOk;
}

// ---------------------------------------------------------------------------------------------------------
// Writing

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    // Least significant byte first, the order ByteReader reads.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// The palette index a corner is saved with: its own when it names its colour, else the colour's place in the
// palette (added when there is room for a signed byte), else -1 (no colour).
int8_t PaletteIndexForSave(const MeshCorner& corner, std::vector<int32_t>& palette) {
    // An uncoloured corner is saved as -1.
    if (corner.colour >= kFirstUncolouredValue) return -1;
    const int32_t colour = static_cast<int32_t>(corner.colour);
    // A corner keeps its own index while it still names the same colour, so indices survive a load
    // and save.
    if (corner.palette_index >= 0 && static_cast<size_t>(corner.palette_index) < palette.size() &&
        palette[static_cast<size_t>(corner.palette_index)] == colour)
        return corner.palette_index;
    // Only the first 128 entries are searched, as a signed byte names no more; when the palette is
    // full and lacks the colour, the corner is saved without colour.
    for (size_t i = 0; i < palette.size() && i < 128; ++i)
        if (palette[i] == colour) return static_cast<int8_t>(i);
    if (palette.size() >= 128) return -1;
    palette.push_back(colour);
    return static_cast<int8_t>(palette.size() - 1);
}

}  // namespace

void DecodeCornerColour(uint32_t colour, float& r, float& g, float& b) {
    // Uncoloured values decode to white; otherwise bits 0-7 give red, 8-15 green, 16-23 blue, each
    // scaled to 0..1, so 0x0000FF gives (1, 0, 0).
    if (colour >= kFirstUncolouredValue) {
        r = g = b = 1.0f;
        return;
    }
    r = static_cast<float>(colour & 0xFF) / 255;
    g = static_cast<float>((colour >> 8) & 0xFF) / 255;
    b = static_cast<float>((colour >> 16) & 0xFF) / 255;
}

void SetCornerColour(MeshCorner& corner, uint32_t colour) {
    // The raw value and the decoded floats are set together so they stay in step.
    corner.colour = colour;
    DecodeCornerColour(colour, corner.r, corner.g, corner.b);
}

// Returns the index of the kMeshNormals entry nearest the given direction.
int32_t QuantiseNormal(float nx, float ny, float nz) {
    const float squared = nx * nx + ny * ny + nz * nz;
    if (squared > 1e-7f) {
        const float length = std::sqrt(squared);
        nx /= length;
        ny /= length;
        nz /= length;
    }
    float best = 10000.0f;
    int32_t best_index = 0;
    for (int32_t i = 0; i < kMeshNormalCount; ++i) {
        const float* t = kMeshNormals[i];
        // For a unit n this is |1 - n . t|, smallest for the entry whose dot product with n is
        // nearest 1. A zero vector scores 0 on entry 0 and returns 0; an exact match ends the
        // search.
        const float value = std::fabs(nx * (nx - t[0]) + ny * (ny - t[1]) + nz * (nz - t[2]));
        if (value < best) {
            best = value;
            best_index = i;
            if (value == 0) break;
        }
    }
    return best_index;
}

void ClearMesh(MeshObject& object) {
    // Swapping with empty vectors releases their storage, which clear() would keep.
    std::vector<MeshFrame>().swap(object.frames);
    std::vector<int32_t>().swap(object.palette);
}

bool LoadMeshBytes(MeshObject& object, const uint8_t* data, size_t size) {
    // Emptied first, so the object is left empty by any failed load.
    ClearMesh(object);
    ReadOutcome outcome;
    try {
        MeshObject loaded;
        uint32_t magic = 0;
        ByteReader probe(data, size);
        // The first four bytes alone decide: the binary magic, else the text form.
        if (probe.U32(magic) && magic == kQxmMagic) {
            ByteReader in(data, size);
            outcome = ReadBinary(loaded, in);
        } else {
            WordReader in(data, size);
            outcome = ReadText(loaded, in);
        }
        // loaded is filled aside and its contents are swapped in only on success.
        if (outcome == ReadOutcome::kOk) {
            object.frames.swap(loaded.frames);
            object.palette.swap(loaded.palette);
        }
    } catch (const std::bad_alloc&) {
        outcome = ReadOutcome::kMallocError;
    } catch (const std::length_error&) {
        outcome = ReadOutcome::kMallocError;
    }
    return Report(outcome);
}

bool LoadMeshFile(MeshObject& object, const BasicString& path) {
    ClearMesh(object);
    PackSource disk_only;
    disk_only.enabled = 0;
    // Without the general pack, a PackSource with enabled = 0 is searched.
    PackSource& source = g_general_pack != nullptr ? *g_general_pack : disk_only;
    BasicString found;
    if (!RequestFile(source, path, found, 1)) return false;
    MemoryFile memory;
    // A memory file name is parsed into a pointer and size and read in place, without copying.
    if (IsMemoryFileName(found.c_str())) {
        if (!ParseMemoryFileName(found.c_str(), memory)) return false;
        return LoadMeshBytes(object, memory.data, static_cast<size_t>(memory.size));
    }
    FILE* file = OpenRequestedFile(found, "rb");
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes;
    bool read_ok = true;
    try {
        uint8_t block[65536];
        size_t count;
        // Reads in 64 KiB blocks; a total past INT32_MAX bytes stops the read and fails it as a
        // read error.
        while ((count = fread(block, 1, sizeof(block), file)) > 0) {
            if (bytes.size() + count > static_cast<size_t>(INT32_MAX)) {
                read_ok = false;
                break;
            }
            bytes.insert(bytes.end(), block, block + count);
        }
        // fread stops at a read error just as at end of file, so ferror tells them apart.
        if (ferror(file)) read_ok = false;
    } catch (const std::bad_alloc&) {
        fclose(file);
        puts("# malloc error");
        return false;
    }
    fclose(file);
    if (!read_ok) {
        puts("# read error");
        return false;
    }
    return LoadMeshBytes(object, bytes.data(), bytes.size());
}

std::vector<uint8_t> MeshFileBytes(const MeshObject& object) {
    std::vector<uint8_t> out;
    // An empty result, which SaveMeshFile takes as failure, comes back when there are no frames,
    // frames differ in corner count, or a count exceeds int32.
    if (object.frames.empty()) return out;
    const size_t corners = object.frames[0].corners.size();
    for (const MeshFrame& frame : object.frames)
        if (frame.corners.size() != corners) return out;
    if (corners > static_cast<size_t>(INT32_MAX) || object.frames.size() > static_cast<size_t>(INT32_MAX)) return out;

    // A copy takes appended colours without changing the object; every index is chosen before
    // writing, because the header must carry the final palette size.
    std::vector<int32_t> palette = object.palette;
    std::vector<int8_t> palette_indices;
    palette_indices.reserve(corners * object.frames.size());
    for (const MeshFrame& frame : object.frames)
        for (const MeshCorner& corner : frame.corners) palette_indices.push_back(PaletteIndexForSave(corner, palette));

    // The header is 24 bytes: magic, 8-byte version and three counts; the reserve is only a size
    // hint.
    out.reserve(24 + palette.size() * 4 + corners * 8 + object.frames.size() * (4 + corners * 14));
    PutU32(out, kQxmMagic);
    // Always version 2.0, so positions are written as full floats and read back unquantised.
    const double version = 2.0;
    uint64_t version_bits;
    memcpy(&version_bits, &version, 8);
    PutU32(out, static_cast<uint32_t>(version_bits));
    PutU32(out, static_cast<uint32_t>(version_bits >> 32));
    PutU32(out, static_cast<uint32_t>(object.frames.size()));
    PutU32(out, static_cast<uint32_t>(palette.size()));
    PutU32(out, static_cast<uint32_t>(corners));
    for (int32_t colour : palette) PutU32(out, static_cast<uint32_t>(colour));
    // Texture coordinates come from frame 0 only, as the format keeps one set for all frames.
    for (const MeshCorner& corner : object.frames[0].corners) {
        PutF32(out, corner.u);
        PutF32(out, corner.v);
    }
    size_t next_index = 0;
    for (const MeshFrame& frame : object.frames) {
        // Each frame repeats the corner count, which ReadBinary requires to match.
        PutU32(out, static_cast<uint32_t>(corners));
        for (const MeshCorner& corner : frame.corners) {
            PutF32(out, corner.x);
            PutF32(out, corner.y);
            PutF32(out, corner.z);
            // A normal is stored as an index into kMeshNormals, so it comes back as the nearest
            // table entry.
            out.push_back(static_cast<uint8_t>(QuantiseNormal(corner.nx, corner.ny, corner.nz)));
            out.push_back(static_cast<uint8_t>(palette_indices[next_index++]));
        }
    }
    return out;
}

bool SaveMeshFile(const MeshObject& object, const BasicString& path) {
    // Memory file names cannot be written to.
    if (object.frames.empty() || IsMemoryFileName(path.c_str())) return false;
    std::vector<uint8_t> bytes;
    try {
        bytes = MeshFileBytes(object);
    } catch (const std::bad_alloc&) {
        puts("# malloc error");
        return false;
    }
    // The bytes are built before the old file is removed, so a failure up to here leaves that file
    // untouched.
    if (bytes.empty()) return false;
    remove(path.c_str());
    FILE* file = OpenRequestedFile(path, "wb");
    if (file == nullptr) {
        printf("can't write to file: %s\n", path.c_str());
        return false;
    }
    // Write and close are both checked, since buffered data may fail only at fclose.
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = fclose(file) == 0;
    if (!written || !closed) {
        printf("can't write to file: %s\n", path.c_str());
        return false;
    }
    return true;
}

void MeshObjectX::Compile() {
    const int32_t frame_count = FrameCount();
    // A mesh with no frames holds no lists.
    if (frame_count == 0) {
        first_list = -1;
        list_count = 0;
        return;
    }
    // Recompiling reuses the object's own lists (BeginDrawList empties a list); the pipeline gives lists back
    // only when the render target changes.
    if (first_list < 0 || list_count != frame_count || first_list + list_count > Pipeline().list_count) {
        first_list = ReserveDrawLists(frame_count);
        list_count = first_list < 0 ? 0 : frame_count;
        if (first_list < 0) return;
    }
    try {
        RecordFrames();
    } catch (const std::bad_alloc&) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
    }
}

void MeshObjectX::RecordFrames() {
    const int32_t frame_count = FrameCount();
    bool coloured = false;
    // Colour is turned on for all frames when any corner has a real colour other than 0xFFFFFF,
    // which decodes to white; an all-white or uncoloured mesh is recorded without colour.
    for (const MeshFrame& frame : frames)
        for (const MeshCorner& corner : frame.corners)
            if (corner.colour < kFirstUncolouredValue && corner.colour != 0xFFFFFFu) coloured = true;
    std::vector<float> data;
    for (int32_t f = 0; f < frame_count; ++f) {
        const MeshFrame& frame = frames[static_cast<size_t>(f)];
        data.clear();
        // Twelve floats per corner: position, normal, u and v, red, green, blue and a zero.
        data.reserve(frame.corners.size() * 12);
        for (const MeshCorner& c : frame.corners)
            data.insert(data.end(), {c.x, c.y, c.z, c.nx, c.ny, c.nz, c.u, c.v, c.r, c.g, c.b, 0.0f});
        // Frame f is recorded into list first_list + f.
        BeginDrawList(first_list + f);
        DrawArrays(4, frame.CornerCount(), data.data(), true, true, true, coloured, true);
        EndDrawList();
    }
}

void CompileMesh(MeshObjectX& object) { object.Compile(); }

// The centre is the mean of the corner positions, summed in double to limit rounding; the radius
// is the largest distance from it to a corner, so the sphere holds every corner without being the
// smallest. SphereHitsFrame and BoxHitsFrame reject with it.
void ComputeBounds(MeshObjectX& object) {
    for (MeshFrame& frame : object.frames) {
        frame.center[0] = frame.center[1] = frame.center[2] = 0;
        frame.radius = 0;
        // Empty frames keep a zero centre and radius.
        if (frame.corners.empty()) continue;
        double sum[3] = {0, 0, 0};
        for (const MeshCorner& c : frame.corners) {
            sum[0] += c.x;
            sum[1] += c.y;
            sum[2] += c.z;
        }
        const double count = static_cast<double>(frame.corners.size());
        for (int i = 0; i < 3; ++i) frame.center[i] = static_cast<float>(sum[i] / count);
        float largest = 0;
        for (const MeshCorner& c : frame.corners) {
            const float dx = c.x - frame.center[0], dy = c.y - frame.center[1], dz = c.z - frame.center[2];
            largest = std::max(largest, dx * dx + dy * dy + dz * dz);
        }
        frame.radius = std::sqrt(largest);
    }
}
