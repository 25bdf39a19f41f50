// Storage write calls and whole-file replacement.
#include "files/storage_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/case_paths.h"
#include "text/basic_string.h"

namespace {

size_t DefaultWrite(const void* bytes, size_t count, FILE* file) {
#ifdef __GLIBC__
    // Files are used from the main thread only; the unlocked form spares a lock per small value.
    return fwrite_unlocked(bytes, 1, count, file);
#else
    return fwrite(bytes, 1, count, file);
#endif
}

int DefaultFlush(FILE* file) {
    if (fflush(file) != 0) return -1;
    return fsync(fileno(file));
}

int DefaultRename(const char* from, const char* to) { return rename(from, to); }

const StorageFileCalls kDefaultCalls = {DefaultWrite, DefaultFlush, DefaultRename};

StorageFileCalls& Calls() {
    static StorageFileCalls calls = kDefaultCalls;
    return calls;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mode the new file gets: the old file's, or what a plain create would give under the current umask.
mode_t ModeFor(const std::string& target) {
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Fresh files are named "<file>.korvane-XXXXXX" beside the file they replace, or, when that name would be
// too long, ".korvane-<hash of the file's name>-XXXXXX"; the six characters are mkstemp's. The marker ties a
// fresh file to the file it was made for, so that a save can tell the leftovers of an earlier save of the
// same file, killed before its rename, from every other file in the folder.
constexpr char kFreshMarker[] = ".korvane-";
constexpr size_t kFreshMarkerLength = sizeof(kFreshMarker) - 1;
constexpr size_t kUniqueLength = 6;

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FNV-1a of the name, as 8 hexadecimal digits.
std::string NameHash(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
    char text[9];
    snprintf(text, sizeof(text), "%08x", hash);
    return text;
}

bool IsUniquePart(const char* text) {
    size_t count = 0;
    for (; text[count] != 0; ++count)
        if (!isalnum(static_cast<unsigned char>(text[count]))) return false;
    return count == kUniqueLength;
}

// Removes the fresh files that earlier saves of target left behind (a save killed between making its fresh
// file and renaming it). Only regular files carrying exactly one of the two names of such a file go.
void RemoveLeftoversOf(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string own_prefix = BaseNameOf(target) + kFreshMarker;
    const std::string short_prefix = std::string(kFreshMarker) + NameHash(BaseNameOf(target)) + "-";
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        const bool leftover =
            (name.compare(0, own_prefix.size(), own_prefix) == 0 && IsUniquePart(name.c_str() + own_prefix.size())) ||
            (name.compare(0, short_prefix.size(), short_prefix) == 0 &&
             IsUniquePart(name.c_str() + short_prefix.size()));
        if (!leftover) continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
    closedir(directory);
}

// Makes the rename itself durable; a failure here only weakens the guarantee, it loses nothing.
void SyncFolder(const std::string& folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

StorageFileCalls& StorageFiles() { return Calls(); }
void ResetStorageFileCalls() { Calls() = kDefaultCalls; }

ReplacementFile::~ReplacementFile() { Abandon(); }

bool ReplacementFile::Begin(const char* name) {
    Abandon();
    failed_ = false;
    name_ = name;
    BasicString existing;
    target_ = FindCaseInsensitive(name, existing) ? existing.c_str() : name;
    if (name[0] != 0) RemoveLeftoversOf(target_);
    std::string pattern = target_ + kFreshMarker + "XXXXXX";
    int descriptor = name[0] != 0 ? mkostemp(&pattern[0], O_CLOEXEC) : -1;
    if (descriptor < 0 && errno == ENAMETOOLONG) {
        // A name already near the longest allowed leaves no room for the suffix: a short name in the folder.
        pattern = FolderOf(target_) + "/" + kFreshMarker + NameHash(BaseNameOf(target_)) + "-XXXXXX";
        descriptor = mkostemp(&pattern[0], O_CLOEXEC);
    }
    if (descriptor < 0) {
        printf("wrt-request: fopen(\"%s\", \"%s\") failed\n\n", name, "wb");
        printf("can't write to file: %s\n", name);
        failed_ = true;
        return false;
    }
    temporary_ = pattern;
    fchmod(descriptor, ModeFor(target_));
    file_ = fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        close(descriptor);
        Fail();
        return false;
    }
    return true;
}

bool ReplacementFile::Write(const void* bytes, size_t count) {
    if (file_ == nullptr) return false;
    if (count == 0) return true;
    if (Calls().write(bytes, count, file_) != count) {
        Fail();
        return false;
    }
    return true;
}

bool ReplacementFile::Commit() {
    if (file_ == nullptr) return false;
    const bool flushed = Calls().flush(file_) == 0;
    const bool closed = fclose(file_) == 0;
    file_ = nullptr;
    if (!flushed || !closed || Calls().rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail();
        return false;
    }
    temporary_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

void ReplacementFile::Abandon() {
    if (file_ != nullptr) fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

void ReplacementFile::Fail() {
    Abandon();
    if (!failed_) printf("can't write to file: %s\n", name_.c_str());
    failed_ = true;
}

bool ReplaceFileContents(const char* name, const void* bytes, size_t count) {
    ReplacementFile file;
    return file.Begin(name) && file.Write(bytes, count) && file.Commit();
}
