// Frame hashes and snapshot frames.
#include "video/frame_hashes.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/system_calls.h"
#include "frame/timing.h"
#include "video/back_buffer.h"
#include "video/image_files.h"

namespace {

// The 64-bit FNV-1a offset basis and prime; each byte is XORed into the hash, which is then
// multiplied by the prime, wrapping modulo 2^64.
constexpr uint64_t kFnvOffsetBasis = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// State shared by OpenFrameRecords, NoteShownFrame and CloseFrameRecords: a null file means no
// hash lines are written, and an empty list means no snapshots are saved.
struct FrameRecords {
    FILE* hashes = nullptr;
    std::vector<int64_t> snapshot_frames;  // sorted
    std::vector<uint8_t> picture;          // blue, green, red per pixel, reused from frame to frame
};

FrameRecords g_records;

const char* EnvironmentName(const char* variable) {
    const char* value = getenv(variable);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

// "30,31,120": frame numbers from 1, separated by commas (blanks allowed around them).
bool ReadFrameList(const char* text, std::vector<int64_t>& frames) {
    // Each entry must begin with a digit, so signs, empty entries ("30,,31") and a trailing comma
    // fail; "30 , 31" gives 30 and 31.
    const char* at = text;
    for (;;) {
        while (*at == ' ') ++at;
        if (*at < '0' || *at > '9') return false;
        errno = 0;
        char* end = nullptr;
        const long long frame = strtoll(at, &end, 10);
        // strtoll sets errno on overflow, so an out-of-range number fails the list; frame 0 is
        // rejected because frames count from 1.
        if (errno != 0 || frame < 1) return false;
        frames.push_back(frame);
        at = end;
        while (*at == ' ') ++at;
        if (*at == 0) break;
        // Any character after a number other than a comma, as in "30;31", fails the whole list.
        if (*at++ != ',') return false;
    }
    // Sorted so that NoteShownFrame can use binary_search; duplicates stay in the list and are
    // harmless.
    std::sort(frames.begin(), frames.end());
    return true;
}

void Fail(const char* format, const char* name, const char* reason) {
    printf(format, name, reason);
    fflush(stdout);
    System().exit_process(1);
}

void SaveSnapshotFrame(int64_t frame) {
    const char* snapshot = EnvironmentName("KORVANE_SNAPSHOT");
    if (snapshot == nullptr) return;
    char name[4096];
    SnapshotFrameName(snapshot, frame, name, sizeof(name));
    const int32_t count = g_back_buffer.pixel_count;
    // The resize reuses the buffer's capacity from earlier frames.
    g_records.picture.resize(static_cast<size_t>(count) * 3);
    uint8_t* bgr = g_records.picture.data();
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t p = g_back_buffer.colour_buffer[i];
        // The low 5 bits are blue, the middle 6 green and the top 5 red; 0xFFFF widens to 248,
        // 252, 248.
        bgr[i * 3] = static_cast<uint8_t>((p & 31) << 3);
        bgr[i * 3 + 1] = static_cast<uint8_t>(((p >> 5) & 63) << 2);
        bgr[i * 3 + 2] = static_cast<uint8_t>((p >> 11) << 3);
    }
    // Written with no key, so every pixel keeps its colour; a failure is only printed and the run
    // goes on.
    if (!WriteImageFileExact(name, bgr, g_back_buffer.width, g_back_buffer.height, g_back_buffer.width,
                             g_back_buffer.height))
        printf("snapshot frame not saved: %s\n", name);
}

}  // namespace

uint64_t HashFramePixels(const uint16_t* pixels, size_t count) {
    uint64_t hash = kFnvOffsetBasis;
    for (size_t i = 0; i < count; ++i) {
        // Low byte first, then high byte, as the header's hash format defines.
        hash = (hash ^ (pixels[i] & 0xFFu)) * kFnvPrime;
        hash = (hash ^ (pixels[i] >> 8)) * kFnvPrime;
    }
    return hash;
}

void SnapshotFrameName(const char* snapshot_name, int64_t frame, char* name, size_t size) {
    const char* slash = strrchr(snapshot_name, '/');
    const char* dot = strrchr(snapshot_name, '.');
    // A dot that starts the file name ("/tmp/.shot") or sits in a folder's name is no extension.
    const char* base = slash != nullptr ? slash + 1 : snapshot_name;
    // "/tmp/.shot" with frame 30 gives "/tmp/.shot-30", "dir.v/shot" gives "dir.v/shot-30", and
    // "shot.png" gives "shot-30.png"; snprintf cuts the name to size.
    if (dot == nullptr || dot <= base) dot = snapshot_name + strlen(snapshot_name);
    snprintf(name, size, "%.*s-%" PRId64 "%s", static_cast<int>(dot - snapshot_name), snapshot_name, frame, dot);
}

void OpenFrameRecords() {
    // Closing first clears any earlier list, so a second call does not add to old frames.
    CloseFrameRecords();
    const char* frames = EnvironmentName("KORVANE_SNAPSHOT_FRAMES");
    if (frames != nullptr && !ReadFrameList(frames, g_records.snapshot_frames)) {
        Fail("KORVANE_SNAPSHOT_FRAMES \"%s\" %s\n", frames, "is not a list of frame numbers such as 30,31,120");
        return;
    }
    if (!g_records.snapshot_frames.empty() && EnvironmentName("KORVANE_SNAPSHOT") == nullptr)
        puts("KORVANE_SNAPSHOT_FRAMES needs KORVANE_SNAPSHOT to name the pictures: none will be saved");
    const char* hashes = EnvironmentName("KORVANE_FRAME_HASHES");
    if (hashes != nullptr) {
        g_records.hashes = fopen(hashes, "w");
        if (g_records.hashes == nullptr) Fail("Frame hash file \"%s\" cannot be written: %s\n", hashes, strerror(errno));
    }
}

void NoteShownFrame() {
    const int64_t frame = FrameNumber();
    // Frame 0 is start-up and is never recorded.
    if (frame == 0 || g_back_buffer.colour_buffer == nullptr || g_back_buffer.pixel_count <= 0) return;
    if (g_records.hashes != nullptr) {
        const uint64_t hash =
            HashFramePixels(g_back_buffer.colour_buffer, static_cast<size_t>(g_back_buffer.pixel_count));
        fprintf(g_records.hashes, "%" PRId64 " %016" PRIx64 "\n", frame, hash);
        // Every line reaches the file at once: the program may end in any way after this frame.
        fflush(g_records.hashes);
    }
    if (std::binary_search(g_records.snapshot_frames.begin(), g_records.snapshot_frames.end(), frame))
        SaveSnapshotFrame(frame);
}

void CloseFrameRecords() {
    if (g_records.hashes != nullptr) fclose(g_records.hashes);
    // The fresh record drops the list and picture and nulls the file pointer, so a later call does
    // not close the file twice.
    g_records = FrameRecords();
}
