// Reading picture bytes from files and memory blocks.
#include "video/byte_source.h"

#include <cstring>

#include "files/case_paths.h"
#include "files/memory_file.h"

// Only a buffer opened from disk holds a file; a memory view is not freed here.
ByteSource::~ByteSource() {
    if (file_ != nullptr) fclose(file_);
}

bool ByteSource::Open(const char* name) {
    if (name == nullptr || name[0] == 0) return false;
    if (IsMemoryFileName(name)) {
        MemoryFile view;
        // A null block with size 0 is accepted as empty; a null block with a nonzero size is
        // refused.
        if (!ParseMemoryFileName(name, view) || (view.data == nullptr && view.size != 0)) return false;
        memory_ = view.data;
        size_ = static_cast<uint64_t>(view.size);
        position_ = 0;
        return true;
    }
    // The name came from RequestFile, which accepts a file in another letter case; the opener corrects it.
    file_ = OpenRequestedFile(name, "rb");
    if (file_ == nullptr) return false;
    // The size comes from seeking to the end and reading the position, then rewinding; on failure
    // the file stays open until the destructor.
    if (fseek(file_, 0, SEEK_END) != 0) return false;
    const long size = ftell(file_);
    if (size < 0 || fseek(file_, 0, SEEK_SET) != 0) return false;
    size_ = static_cast<uint64_t>(size);
    position_ = 0;
    return true;
}

bool ByteSource::Read(void* out, size_t count) {
    if (count == 0) return true;
    // A read past the end fails before any byte is copied, leaving position_ unchanged.
    if (count > Remaining()) return false;
    if (file_ != nullptr) {
        // A short read returns false without advancing position_.
        if (fread(out, 1, count, file_) != count) return false;
    } else {
        memcpy(out, memory_ + position_, count);
    }
    position_ += count;
    return true;
}

FILE* OpenPictureForWriting(const char* name) {
    FILE* file = OpenRequestedFile(name, "wb");
    // When the case-corrected open fails, the exact name is created instead.
    if (file == nullptr) file = fopen(name, "wb");
    return file;
}
