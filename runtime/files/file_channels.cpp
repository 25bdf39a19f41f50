// The channel table and its commands.
#include "files/file_channels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/case_paths.h"
#include "files/memory_file.h"
#include "files/pack_source.h"
#include "files/storage_exit.h"
#include "files/storage_io.h"
#include "frame/program.h"

namespace {

// ReadLine returns at most this many bytes per call; a longer line comes back in pieces over
// several calls, because the rest stays unread.
constexpr int32_t kLineCapacity = 1024;
// Each file read in ReadLine asks for at most this many bytes, so at most 63 bytes past a '\n'
// ever need to be given back by seeking.
constexpr int32_t kLineBlock = 64;
// Text reads from a file go through a bounded block, so a huge count costs no more memory than the text.
constexpr int32_t kTextBlock = 4096;

// The stream the channel reads or writes, plus the pack block its stream may read from; Close
// releases both.
struct Channel {
    FileStream stream;
    // A file taken from the pack is owned by the channel, so later requests through the pack reader (which
    // would free the reader's block) cannot pull the bytes from under a channel still reading them.
    uint8_t* owned_block = nullptr;
};

// Indexed directly by channel number, so every number used must be below kFileChannelCount.
Channel g_channels[kFileChannelCount];

// The channel, or runtime error 7 and null.
Channel* ChannelFor(uint32_t channel) {
    // Since the number is unsigned, this single compare rejects every out-of-range channel.
    if (channel >= kFileChannelCount) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return nullptr;
    }
    return &g_channels[channel];
}

void TransferFailed() { RaiseRuntimeError(kErrorChannelTransfer); }

// The stream is closed before the block is freed because a pack stream's buffer points into
// owned_block. Every open also comes through here first, so reopening a channel never leaks its
// previous block.
void Close(Channel& channel) {
    CloseStream(channel.stream);
    delete[] channel.owned_block;
    channel.owned_block = nullptr;
}

// The sum is taken in unsigned arithmetic to avoid signed overflow: 2147483647 + 1 wraps to
// -2147483648, and reads then reject that negative position.
int32_t AddWrapping(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// With an element size of 1, the return value is the exact byte count, so short reads can be
// measured.
size_t ReadFromFile(void* bytes, size_t count, FILE* file) {
#ifdef __GLIBC__
    return fread_unlocked(bytes, 1, count, file);
#else
    return fread(bytes, 1, count, file);
#endif
}

// Reads a value of width bytes into out (zero-filled first). False after a runtime error.
bool ReadValue(uint32_t number, uint8_t* out, int32_t width) {
    Channel* channel = ChannelFor(number);
    if (channel == nullptr) return false;
    FileStream& stream = channel->stream;
    // The zero fill matters for buffer reads cut short at the end: the missing high bytes stay 0.
    memset(out, 0, static_cast<size_t>(width));
    if (stream.file != nullptr) {
        // The position counts the value even when the read then fails.
        const int32_t at = stream.position;
        stream.position = AddWrapping(stream.position, width);
        // A negative position, for example one set by SeekChannel, fails the transfer without
        // touching the file.
        if (at < 0 || ReadFromFile(out, static_cast<size_t>(width), stream.file) != static_cast<size_t>(width)) {
            TransferFailed();
            return false;
        }
        return true;
    }
    if (stream.buffer != nullptr) {
        // At the very end a value reads as 0; beyond it (or before the start) is an error.
        if (stream.position < 0 || stream.position > stream.size) {
            TransferFailed();
            return false;
        }
        // Example: size 10, position 8, width 4 copies 2 bytes and leaves position at 10. The next
        // read copies 0 bytes and returns 0.
        const int32_t copied = std::min(width, stream.size - stream.position);
        memcpy(out, stream.buffer + stream.position, static_cast<size_t>(copied));
        stream.position += copied;
        return true;
    }
    TransferFailed();
    return false;
}

// Width is at most 4 because bytes holds four. The value is built from the highest byte down, so
// {0x34, 0x12} at width 2 gives 0x1234. A failed read returns 0.
uint32_t ReadLittleEndian(uint32_t channel, int32_t width) {
    uint8_t bytes[4];
    if (!ReadValue(channel, bytes, width)) return 0;
    uint32_t value = 0;
    for (int32_t i = width - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// Only file-backed channels can be written; a channel reading a memory buffer fails. The
// zero-count check comes after the file check, so an empty write to an unopened channel still
// raises the error.
void WriteBytes(uint32_t number, const void* bytes, size_t count) {
    Channel* channel = ChannelFor(number);
    if (channel == nullptr) return;
    if (channel->stream.file == nullptr) {
        TransferFailed();
        return;
    }
    if (count == 0) return;
    // The write goes through StorageFiles() so that the replaceable write call is used here as
    // well.
    if (StorageFiles().write(bytes, count, channel->stream.file) != count) TransferFailed();
}

void WriteLittleEndian(uint32_t channel, uint32_t value, int32_t width) {
    uint8_t bytes[8];
    // Bytes are written lowest first; WriteWord keeps only the low 16 bits, so 70000 (0x11170)
    // writes 0x70 then 0x11.
    for (int32_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    WriteBytes(channel, bytes, static_cast<size_t>(width));
}

BasicString TextOf(const char* bytes) {
    BasicString text;
    text.Assign(bytes);
    return text;
}

}  // namespace

// Unlike ChannelFor, a bad number gives null here and raises no runtime error.
const FileStream* FileChannelStream(uint32_t channel) {
    return channel < kFileChannelCount ? &g_channels[channel].stream : nullptr;
}

// A positive mode reads, zero creates or truncates, and a negative mode appends; the result is 1
// or 0. The old channel is closed first, so a failed open leaves the channel closed.
int32_t OpenFileChannel(uint32_t number, const BasicString& name, int32_t mode) {
    Channel* channel = ChannelFor(number);
    if (channel == nullptr) return 0;
    EnsureStorageExitHandler();
    Close(*channel);
    FileStream& stream = channel->stream;

    if (mode > 0) {
        // Without the runtime's readers (before start-up, after shutdown) only disk files can be read.
        PackSource disk_only;
        disk_only.enabled = 0;
        PackSource& source = g_general_pack != nullptr ? *g_general_pack : disk_only;
        BasicString found;
        // to_memory is 1, so a pack entry comes back as a memory name of a block the reader holds.
        if (!RequestFile(source, name, found, 1)) return 0;
        if (!OpenStream(stream, found.c_str())) return 0;
        // Ownership moves only when the stream reads the reader's own block, not for other memory
        // files or disk files. Clearing the reader's pointer and size keeps its next request from
        // freeing the block or treating it as its own.
        if (source.memory_block != nullptr && stream.buffer == source.memory_block) {
            channel->owned_block = source.memory_block;
            source.memory_block = nullptr;
            source.memory_size = 0;
        }
        return 1;
    }

    // Memory file names cannot be written or appended to; the open returns 0 without a runtime
    // error.
    if (IsMemoryFileName(name.c_str())) return 0;
    if (mode == 0) {
        // The file under the exact name is removed first. If the case-correcting opener fails,
        // fopen with the name as given is tried, and only then is the failure printed.
        remove(name.c_str());
        stream.file = OpenRequestedFile(name, "wb");
        if (stream.file == nullptr) stream.file = fopen(name.c_str(), "wb");
        if (stream.file == nullptr) printf("can't write to file: %s\n", name.c_str());
    } else {
        // Append has no fallback and prints no message.
        stream.file = OpenRequestedFile(name, "ab");
    }
    return stream.file != nullptr ? 1 : 0;
}

void CloseFileChannel(uint32_t number) {
    if (Channel* channel = ChannelFor(number)) Close(*channel);
}

void CloseAllChannels() {
    for (Channel& channel : g_channels) Close(channel);
}

void WriteByte(uint32_t channel, int32_t value) { WriteLittleEndian(channel, static_cast<uint32_t>(value), 1); }
void WriteWord(uint32_t channel, int32_t value) { WriteLittleEndian(channel, static_cast<uint32_t>(value), 2); }
void WriteLong(uint32_t channel, int32_t value) { WriteLittleEndian(channel, static_cast<uint32_t>(value), 4); }

void WriteSingle(uint32_t channel, float value) {
    uint32_t bits;
    // memcpy copies the float's bit pattern without any conversion.
    memcpy(&bits, &value, 4);
    WriteLittleEndian(channel, bits, 4);
}

void WriteDouble(uint32_t channel, float value) {
    // The value is widened to double, and its 8 bytes are written lowest first.
    const double wide = value;
    uint64_t bits;
    memcpy(&bits, &wide, 8);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteBytes(channel, bytes, 8);
}

// No terminator and no line end are written, so a reader needs the length or ReadLine's framing.
void WriteText(uint32_t channel, const BasicString& text) { WriteBytes(channel, text.c_str(), text.length()); }

void WriteLine(uint32_t channel, const BasicString& text) {
    // One transfer for text and line end: a line is written whole or not at all as far as the caller sees.
    const uint32_t length = text.length();
    // 254 characters plus "\r\n" fill at most the 256 bytes of line; longer text takes two writes.
    if (length <= 254) {
        char line[256];
        memcpy(line, text.c_str(), length);
        line[length] = '\r';
        line[length + 1] = '\n';
        WriteBytes(channel, line, length + 2);
        return;
    }
    WriteBytes(channel, text.c_str(), length);
    WriteBytes(channel, "\r\n", 2);
}

void WriteLine(uint32_t channel, int32_t value) { WriteLine(channel, BasicString(value)); }
void WriteLine(uint32_t channel, float value) { WriteLine(channel, BasicString(value)); }
void WriteLine(uint32_t channel, double value) { WriteLine(channel, BasicString(value)); }

int32_t ReadByte(uint32_t channel) { return static_cast<int32_t>(ReadLittleEndian(channel, 1)); }
// ReadWord sign-extends: bytes FF FF give -1, where ReadUnsignedWord gives 65535.
int32_t ReadWord(uint32_t channel) { return static_cast<int16_t>(ReadLittleEndian(channel, 2)); }
int32_t ReadUnsignedWord(uint32_t channel) { return static_cast<int32_t>(ReadLittleEndian(channel, 2)); }
int32_t ReadLong(uint32_t channel) { return static_cast<int32_t>(ReadLittleEndian(channel, 4)); }

float ReadSingle(uint32_t channel) {
    const uint32_t bits = ReadLittleEndian(channel, 4);
    float value;
    memcpy(&value, &bits, 4);
    return value;
}

float ReadDouble(uint32_t channel) {
    uint8_t bytes[8];
    if (!ReadValue(channel, bytes, 8)) return 0;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
    double value;
    memcpy(&value, &bits, 8);
    return static_cast<float>(value);
}

BasicString ReadText(uint32_t number, int32_t count) {
    Channel* channel = ChannelFor(number);
    // A count below 1 returns empty text without an error, and the position does not move.
    if (channel == nullptr || count < 1) return BasicString();
    FileStream& stream = channel->stream;

    if (stream.buffer != nullptr && stream.file == nullptr) {
        if (stream.position < 0 || stream.position > stream.size) {
            TransferFailed();
            return BasicString();
        }
        // The text is what lies before the first zero byte among the bytes there are.
        const int32_t copied = std::min(count, stream.size - stream.position);
        const uint8_t* start = stream.buffer + stream.position;
        const void* zero = memchr(start, 0, static_cast<size_t>(copied));
        const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start)
                                              : static_cast<size_t>(copied);
        stream.position += copied;
        std::vector<char> text(length + 1, 0);
        memcpy(text.data(), start, length);
        return TextOf(text.data());
    }
    if (stream.file == nullptr) {
        TransferFailed();
        return BasicString();
    }

    const int32_t at = stream.position;
    // As in ReadValue, the full count is added to the position before any byte is read.
    stream.position = AddWrapping(stream.position, count);
    if (at < 0) {
        TransferFailed();
        return BasicString();
    }
    // Read in blocks; keep bytes only up to the first zero, but consume all count of them.
    std::vector<char> text;
    char block[kTextBlock];
    bool ended = false;
    int32_t left = count;
    while (left > 0) {
        // Example: a count of 10000 is read as 4096, 4096 and 1808 bytes.
        const size_t want = static_cast<size_t>(std::min(left, kTextBlock));
        const size_t got = ReadFromFile(block, want, stream.file);
        if (!ended) {
            const void* zero = memchr(block, 0, got);
            const size_t keep = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - block) : got;
            text.insert(text.end(), block, block + keep);
            ended = zero != nullptr;
        }
        // A short read discards the whole text, but the bytes already read stay consumed.
        if (got != want) {
            TransferFailed();
            return BasicString();
        }
        left -= static_cast<int32_t>(got);
    }
    text.push_back(0);
    return TextOf(text.data());
}

BasicString ReadLine(uint32_t number) {
    Channel* channel = ChannelFor(number);
    if (channel == nullptr) return BasicString();
    FileStream& stream = channel->stream;
    // One byte beyond the longest line, so the text always ends inside the buffer.
    char line[kLineCapacity + 1];
    int32_t length = 0;

    if (stream.file != nullptr) {
        // Blocks of 64 bytes scanned for the '\n'; the bytes read past it are given back by seeking, which
        // stays inside the stdio buffer.
        bool any = false;
        bool found = false;
        while (length < kLineCapacity) {
            const int32_t want = std::min(kLineBlock, kLineCapacity - length);
            const int32_t got = static_cast<int32_t>(ReadFromFile(line + length, static_cast<size_t>(want), stream.file));
            if (got == 0) break;
            any = true;
            const void* end = memchr(line + length, '\n', static_cast<size_t>(got));
            if (end != nullptr) {
                const int32_t at = static_cast<int32_t>(static_cast<const char*>(end) - line);
                // Example: length 0, got 64 and '\n' at index 20 give read_past 43; seeking back
                // 43 leaves the file just after the '\n'.
                const int32_t read_past = length + got - at - 1;
                if (read_past > 0) fseek(stream.file, -static_cast<long>(read_past), SEEK_CUR);
                length = at;
                found = true;
                break;
            }
            length += got;
            // A short block means the end of the file, so a last line without '\n' is returned as
            // it is.
            if (got < want) break;
        }
        // Only reading nothing at all is an error; a line holding just "\n" still sets any.
        if (!any) {
            TransferFailed();
            return BasicString();
        }
        // The position counts the line and its '\n', but not the bytes given back.
        stream.position = AddWrapping(stream.position, length + (found ? 1 : 0));
    } else if (stream.buffer != nullptr) {
        // Unlike ReadValue, this uses >=: a line read at the very end is an error, not empty text.
        if (stream.position < 0 || stream.position >= stream.size) {
            TransferFailed();
            return BasicString();
        }
        const int32_t available = std::min(kLineCapacity, stream.size - stream.position);
        const uint8_t* start = stream.buffer + stream.position;
        const void* end = memchr(start, '\n', static_cast<size_t>(available));
        length = end != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - start) : available;
        memcpy(line, start, static_cast<size_t>(length));
        stream.position += length + (end != nullptr ? 1 : 0);
    } else {
        TransferFailed();
        return BasicString();
    }

    // The text ends at its first zero byte; a '\r' ending it is the rest of a "\r\n".
    line[length] = 0;
    // strlen cuts at an embedded zero, even though the position has already moved past the whole
    // line.
    length = static_cast<int32_t>(strlen(line));
    if (length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
    return TextOf(line);
}

// When the read fails, the conversion is applied to empty text.
int32_t ReadLineToInt(uint32_t channel) { return ReadLine(channel).ToInt(); }
float ReadLineToFloat(uint32_t channel) { return ReadLine(channel).ToFloat(); }

void SeekChannel(uint32_t number, int32_t offset, int32_t mode) {
    Channel* channel = ChannelFor(number);
    if (channel == nullptr) return;
    FileStream& stream = channel->stream;
    if (stream.file == nullptr && stream.buffer == nullptr) return;
    // Mode 0 is absolute, a positive mode is relative to the position, and a negative mode is
    // counted from size. A negative result is not checked here; the next read rejects it.
    if (mode == 0) {
        stream.position = offset;
    } else if (mode > 0) {
        stream.position = AddWrapping(stream.position, offset);
    } else {
        stream.position = AddWrapping(stream.size, offset);
    }
    // File streams move the file as well; a buffer stream keeps only the position.
    if (stream.file != nullptr) fseek(stream.file, stream.position, SEEK_SET);
}

int32_t ChannelPosition(uint32_t number) {
    Channel* channel = ChannelFor(number);
    return channel != nullptr ? channel->stream.position : 0;
}

int32_t EndOfChannel(uint32_t number) {
    Channel* channel = ChannelFor(number);
    // An out-of-range channel counts as ended, after its runtime error has been raised.
    if (channel == nullptr) return 1;
    return channel->stream.position >= channel->stream.size ? 1 : 0;
}
