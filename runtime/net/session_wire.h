// The game session's wire format: message and player record layouts, and a reader that takes messages out of
// a byte stream that may arrive in any pieces.
//
// A message on the wire is L + 8 bytes: type (1), payload length L (2), target (2), sender (2), the payload,
// and a zero byte. Integers are little-endian. L is at most 1024. The reader refuses a longer L (the
// connection is then dropped) and gives up on a message whose rest has not come within two seconds of its
// first byte, so a peer that stalls mid-message cannot hold anybody up.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kMessageHeaderSize = 7;
constexpr uint32_t kLongestPayload = 1024;
constexpr uint32_t kLongestMessage = kLongestPayload + kMessageHeaderSize + 1;
constexpr uint32_t kPlayerRecordSize = 148;
constexpr uint32_t kPlayerNameSize = 128;
constexpr uint32_t kMessageStallLimitMs = 2000;

enum SessionMessageType : uint8_t {
    kAnnouncePlayer = 1,
    kAssignId = 2,
    kTextMessage = 3,
    kPlayerLeaves = 4,
    kCountQuery = 101,
    kIdAtQuery = 102,
    kNameQuery = 103,
    kJoinQuery = 104,
};

constexpr uint16_t kTargetHost = 0;
constexpr uint16_t kAllPlayers = 0xFFFF;
constexpr uint16_t kIdCreated = 0xFF00;
constexpr uint16_t kIdPending = 0xFFFE;
constexpr uint16_t kIdAnnounced = 0xFFFC;
constexpr uint16_t kLargestPlayerId = 0xFEFF;

inline bool IsValidPlayerId(uint32_t id) { return id >= 1 && id <= kLargestPlayerId; }

// One message as it travels and as the queues keep it. payload[length] is always 0.
struct SessionMessage {
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t target = 0;
    uint16_t sender = 0;
    uint8_t payload[kLongestPayload + 1] = {};
};

// A player as announced (message type 1). The name is always NUL-terminated within its 128 bytes.
struct PlayerRecord {
    int32_t owner = -1;
    uint16_t id = kIdCreated;
    uint8_t is_query = 0;
    uint8_t created_on_host = 0;
    char name[kPlayerNameSize] = {};
};

// The 148 bytes of a record; the last 12 are zero.
void EncodePlayerRecord(const PlayerRecord& record, uint8_t* bytes);
// False when the payload is shorter than a record.
bool DecodePlayerRecord(const uint8_t* bytes, uint32_t length, PlayerRecord& record);
// Copies name into record.name, cut to 127 bytes.
void SetPlayerName(PlayerRecord& record, const char* name);

// Appends the L + 8 wire bytes of a message (payload may be null when length is 0; length is cut to 1024).
void AppendWireMessage(std::string& out, uint8_t type, uint16_t target, uint16_t sender, const void* payload,
                       uint32_t length);
inline void AppendWireMessage(std::string& out, const SessionMessage& message) {
    AppendWireMessage(out, message.type, message.target, message.sender, message.payload, message.length);
}

// Where a reader takes its bytes: > 0 bytes given, 0 the peer closed, -2 nothing there now, -1 an error.
class MessageByteSource {
public:
    virtual ~MessageByteSource() = default;
    virtual int32_t Receive(uint8_t* into, uint32_t most) = 0;
};

// A MessageByteSource over a socket descriptor (non-blocking).
class DescriptorSource : public MessageByteSource {
public:
    explicit DescriptorSource(int descriptor) : descriptor_(descriptor) {}
    int32_t Receive(uint8_t* into, uint32_t most) override;

private:
    int descriptor_;
};

class MessageReader {
public:
    enum class Outcome {
        kMessage,  // message holds a whole message
        kWaiting,  // nothing whole yet
        kClosed,   // the peer closed or the connection failed
        kBroken,   // a length over 1024, or the rest of a message not there within two seconds
    };
    // Reads what is there, up to the end of one message. now_ms is a monotonic clock in milliseconds.
    Outcome Read(MessageByteSource& source, uint32_t now_ms, SessionMessage& message);
    // True while part of a message has been received.
    bool InsideMessage() const { return have_ > 0; }

private:
    uint8_t buffer_[kLongestMessage] = {};
    uint32_t have_ = 0;
    uint32_t started_ms_ = 0;
};

// Milliseconds of a monotonic clock.
uint32_t MonotonicMs();
