// Building QXM files byte by byte for the tests: the binary form's header and frames, written independently
// of the runtime's writer so that the reader is checked against the layout, not against itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class QxmBytes {
public:
    QxmBytes& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }
    QxmBytes& F32(float value) {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        return U32(bits);
    }
    QxmBytes& F64(double value) {
        uint64_t bits;
        memcpy(&bits, &value, 8);
        U32(static_cast<uint32_t>(bits));
        return U32(static_cast<uint32_t>(bits >> 32));
    }
    QxmBytes& U8(uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    // Magic, version, counts.
    QxmBytes& Header(double version, int32_t frames, int32_t palette, int32_t uvs) {
        return U32(0x00C6B317u).F64(version).U32(frames).U32(palette).U32(uvs);
    }
    std::string Text() const { return std::string(bytes.begin(), bytes.end()); }

    std::vector<uint8_t> bytes;
};

// One triangle, version 2.0: palette {0x0000FF (red)}, uvs (0,0) (1,0) (0,1), corners on the unit triangle in
// z = 0 with normal entry 5 (0, 0, 1) and palette entries 0, -1, 0.
inline QxmBytes OneTriangleV2() {
    QxmBytes q;
    q.Header(2.0, 1, 1, 3).U32(0x0000FF);
    q.F32(0).F32(0).F32(1).F32(0).F32(0).F32(1);
    q.U32(3);
    q.F32(0).F32(0).F32(0).U8(5).U8(0);
    q.F32(1).F32(0).F32(0).U8(5).U8(0xFF);
    q.F32(0).F32(1).F32(0).U8(5).U8(0);
    return q;
}
