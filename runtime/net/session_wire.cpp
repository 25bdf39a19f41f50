// Session message and player record layouts, and the message reader.
#include "net/session_wire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "net/socket_calls.h"

namespace {

// Writes the low byte first, matching the wire's little-endian integers.
void PutLittle16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
uint16_t GetLittle16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes) {
    // Zeroing the buffer first leaves bytes 136..147 at zero (8 + 128 = 136 of 148).
    memset(bytes, 0, kPlayerRecordSize);
    const uint32_t owner = static_cast<uint32_t>(record.owner);
    // The owner goes out as four little-endian bytes; -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(owner >> (8 * i));
    PutLittle16(bytes + 4, record.id);
    bytes[6] = record.is_query;
    bytes[7] = record.created_on_host;
    memcpy(bytes + 8, record.name, kPlayerNameSize);
    // The name is copied whole and its last byte is forced to zero, whatever the record held.
    bytes[8 + kPlayerNameSize - 1] = 0;
}

bool DecodePlayerRecord(const uint8_t* bytes, uint32_t length, PlayerRecord& record) {
    // Longer payloads are accepted, and only their first 148 bytes are read.
    if (length < kPlayerRecordSize) return false;
    uint32_t owner = 0;
    for (int i = 0; i < 4; ++i) owner |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    record.owner = static_cast<int32_t>(owner);
    record.id = GetLittle16(bytes + 4);
    // Any nonzero flag byte is normalised to 1.
    record.is_query = bytes[6] != 0 ? 1 : 0;
    record.created_on_host = bytes[7] != 0 ? 1 : 0;
    memcpy(record.name, bytes + 8, kPlayerNameSize);
    record.name[kPlayerNameSize - 1] = 0;
    return true;
}

void SetPlayerName(PlayerRecord& record, const char* name) {
    memset(record.name, 0, kPlayerNameSize);
    // At most 127 bytes are copied, so after the memset byte 127 always stays zero.
    strncpy(record.name, name, kPlayerNameSize - 1);
}

void AppendWireMessage(std::string& out, uint8_t type, uint16_t target, uint16_t sender, const void* payload,
                       uint32_t length) {
    // An over-long payload is cut to 1024 bytes without notice.
    if (length > kLongestPayload) length = kLongestPayload;
    uint8_t header[kMessageHeaderSize];
    header[0] = type;
    PutLittle16(header + 1, static_cast<uint16_t>(length));
    PutLittle16(header + 3, target);
    PutLittle16(header + 5, sender);
    out.append(reinterpret_cast<const char*>(header), kMessageHeaderSize);
    if (length > 0) out.append(static_cast<const char*>(payload), length);
    // The trailing zero makes the message L + 8 bytes; for example L = 5 gives 7 + 5 + 1 = 13.
    out.push_back('\0');
}

int32_t DescriptorSource::Receive(uint8_t* into, uint32_t most) {
    for (;;) {
        const ssize_t count = Sockets().receive_bytes(descriptor_, into, most, 0);
        if (count > 0) return static_cast<int32_t>(count);
        if (count == 0) return 0;
        // A call interrupted by a signal is retried rather than reported.
        if (errno == EINTR) continue;
        // -2 means nothing is there yet on the non-blocking socket.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        return -1;
    }
}

MessageReader::Outcome MessageReader::Read(MessageByteSource& source, uint32_t now_ms, SessionMessage& message) {
    for (;;) {
        // The first 8 bytes carry the length; then the rest, L + 8 in all.
        uint32_t wanted = kMessageHeaderSize + 1;
        // Until 8 bytes are in, only the header plus one byte is asked for; then the payload
        // length is added. For L = 5, wanted is 8 and then 13.
        if (have_ >= wanted) wanted += GetLittle16(buffer_ + 1);
        // have_ never passes wanted, because each receive asks for at most the bytes still
        // missing, which also keeps the next message's bytes in the socket.
        if (have_ == wanted) {
            message.type = buffer_[0];
            message.length = GetLittle16(buffer_ + 1);
            message.target = GetLittle16(buffer_ + 3);
            message.sender = GetLittle16(buffer_ + 5);
            memcpy(message.payload, buffer_ + kMessageHeaderSize, message.length);
            // Whatever the peer put in the last byte, the payload ends with a zero.
            message.payload[message.length] = 0;
            have_ = 0;
            return Outcome::kMessage;
        }
        const int32_t count = source.Receive(buffer_ + have_, wanted - have_);
        // A peer close (0) and an error (-1) both end the connection.
        if (count == 0 || count == -1) return Outcome::kClosed;
        if (count < 0) {
            // The stall clock runs only once part of a message is in. Unsigned subtraction stays
            // right when the clock wraps: started 1000 and now 3000 gives 2000, which counts as
            // broken.
            if (have_ > 0 && now_ms - started_ms_ >= kMessageStallLimitMs) return Outcome::kBroken;
            return Outcome::kWaiting;
        }
        // The clock starts at the first bytes of each message.
        if (have_ == 0) started_ms_ = now_ms;
        have_ += static_cast<uint32_t>(count);
        // The length is checked as soon as the header is complete, before any payload is read, so
        // the 1032-byte buffer is never overrun.
        if (have_ >= kMessageHeaderSize + 1 && GetLittle16(buffer_ + 1) > kLongestPayload) return Outcome::kBroken;
    }
}

uint32_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Cut to 32 bits, the value wraps about every 49.7 days, and differences between readings stay
    // correct in unsigned arithmetic.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
