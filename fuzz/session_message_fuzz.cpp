// Fuzzes the session message reader and what the host and a client do with each message read. The input is
// a byte stream from one peer, cut into pieces whose size the first byte sets. Whatever the bytes, the reader
// must give whole messages of at most 1024 payload bytes (or say the connection is broken), and everything the
// host sends back must again be well-formed messages.
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/session_protocol.h"

namespace {

class PieceSource : public MessageByteSource {
public:
    PieceSource(const uint8_t* data, size_t size, uint32_t piece) : data_(data), size_(size), piece_(piece) {}
    int32_t Receive(uint8_t* into, uint32_t most) override {
        if (at_ == size_) return -2;
        uint32_t count = static_cast<uint32_t>(size_ - at_ < most ? size_ - at_ : most);
        if (count > piece_) count = piece_;
        memcpy(into, data_ + at_, count);
        at_ += count;
        return static_cast<int32_t>(count);
    }

private:
    const uint8_t* data_;
    size_t size_;
    uint32_t piece_;
    size_t at_ = 0;
};

// Every message the host queued for a connection must read back whole.
void CheckOutbox(const HostConnection& connection) {
    PieceSource source(reinterpret_cast<const uint8_t*>(connection.outbox.data()), connection.outbox.size(), 1u << 20);
    MessageReader reader;
    SessionMessage message;
    MessageReader::Outcome outcome;
    while ((outcome = reader.Read(source, 0, message)) == MessageReader::Outcome::kMessage) {
    }
    if (outcome != MessageReader::Outcome::kWaiting || reader.InsideMessage()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const uint32_t piece = 1 + data[0] % 64;
    PieceSource source(data + 1, size - 1, piece);

    NetSession host;
    std::vector<HostConnection> connections(3);
    for (size_t i = 0; i < connections.size(); ++i) connections[i].slot = static_cast<int32_t>(5 + i);
    NetSession client;
    for (uint16_t id : {kIdAnnounced, kIdAnnounced, uint16_t{101}, uint16_t{102}}) {
        client.local_players.emplace_back();
        client.local_players.back().record.id = id;
    }
    client.local_players.back().record.is_query = 1;

    MessageReader reader;
    SessionMessage message;
    uint32_t now = 0;
    size_t from = 0;
    for (int reads = 0; reads < 4096; ++reads) {
        const MessageReader::Outcome outcome = reader.Read(source, now, message);
        if (outcome != MessageReader::Outcome::kMessage) break;
        if (message.length > kLongestPayload || message.payload[message.length] != 0) __builtin_trap();
        // Messages take turns arriving on the three connections, so players of several connections meet.
        HandleHostMessage(host, connections, from, message);
        from = (from + 1) % connections.size();
        HandleClientMessage(client, message);
        now += 7;
    }
    for (const HostConnection& connection : connections) CheckOutbox(connection);
    if (host.remote_players.size() > connections.size() * kPlayersPerConnection) __builtin_trap();
    for (const PlayerNode& node : host.remote_players)
        if (node.record.name[kPlayerNameSize - 1] != 0 || !IsValidPlayerId(node.record.id)) __builtin_trap();
    return 0;
}
