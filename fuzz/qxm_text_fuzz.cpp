// libFuzzer target: the text QXM reader ("QXMA" files) on arbitrary bytes, read through a "mem://" name as a
// mesh from the resource pack would be.
#include <cstddef>
#include <cstdint>

#include "files/memory_file.h"
#include "scene3d/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MeshObjectX object;
    if (LoadMeshFile(object, MemoryFileName(data, static_cast<uint32_t>(size)))) {
        ComputeBounds(object);
        MeshFileBytes(object);
    }
    return 0;
}
