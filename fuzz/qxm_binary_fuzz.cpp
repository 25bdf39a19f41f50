// libFuzzer target: the binary QXM reader on arbitrary bytes. The magic is put in front of every input so
// that the fuzzer spends its time inside the binary reader; loaded meshes are compiled and bounded as the
// scene does with them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scene3d/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {0x17, 0xB3, 0xC6, 0x00};
    // Inputs that already start with the magic are taken as they are.
    if (size >= 4 && data[0] == 0x17 && data[1] == 0xB3 && data[2] == 0xC6 && data[3] == 0x00) bytes.clear();
    bytes.insert(bytes.end(), data, data + size);
    MeshObjectX object;
    if (LoadMeshBytes(object, bytes.data(), bytes.size())) {
        ComputeBounds(object);
        MeshFileBytes(object);
    }
    return 0;
}
