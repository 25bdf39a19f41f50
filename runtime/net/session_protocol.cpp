// The session's message handling on the host and on the clients.
#include "net/session_protocol.h"

#include <cstring>

namespace {

// Linear search of the host's table by slot; nullptr when no connection has that slot, and
// RelayText then sends the text nowhere.
HostConnection* ConnectionOfSlot(std::vector<HostConnection>& connections, int32_t slot) {
    for (HostConnection& connection : connections)
        if (connection.slot == slot) return &connection;
    return nullptr;
}

// The first node with this id in the host's list, or nullptr.
PlayerNode* RemotePlayer(NetSession& session, uint16_t id) {
    for (PlayerNode& node : session.remote_players)
        if (node.record.id == id) return &node;
    return nullptr;
}

// The sender of a message must be a player that arrived on the same connection.
PlayerNode* OwnedSender(NetSession& session, const HostConnection& connection, uint16_t sender) {
    // Sender ids outside 1..0xFEFF are refused before any lookup, so the marker ids from 0xFF00 up
    // can never pass as a sender.
    if (!IsValidPlayerId(sender)) return nullptr;
    PlayerNode* node = RemotePlayer(session, sender);
    // Matching the owner means a peer cannot speak for a player that registered through another
    // connection; HandleHostMessage then ignores the message.
    return node != nullptr && node->record.owner == connection.slot ? node : nullptr;
}

// Query players are left out, and so are ids at 0xFF00 and above, which are markers rather than
// host-assigned ids.
bool IsCountedPlayer(const PlayerNode& node) { return !node.record.is_query && node.record.id < kIdCreated; }

void Answer(HostConnection& connection, uint8_t type, uint16_t target, const void* payload, uint32_t length) {
    // The host's answers always carry sender 0; target is either the asking player or the newly
    // assigned id.
    AppendWireMessage(connection.outbox, type, target, 0, payload, length);
}

void RegisterPlayer(NetSession& session, HostConnection& connection, const SessionMessage& message) {
    PlayerRecord record;
    // A payload shorter than the 148-byte record is dropped without an answer.
    if (!DecodePlayerRecord(message.payload, message.length, record)) return;
    // Every announcement is answered, so the client's order of pending players stays in step; an id of 0
    // tells it the player was refused.
    if (session.next_id > kLargestPlayerId || connection.player_count >= kPlayersPerConnection) {
        // A refusal is an assign message with target 0, for example for a 65th player on one
        // connection.
        Answer(connection, kAssignId, 0, nullptr, 0);
        return;
    }
    // Owner and id from the peer are overwritten here; only is_query, created_on_host and the name
    // are kept from the announcement.
    record.owner = connection.slot;
    // Ids run 101, 102, ... and are not handed out again while next_id keeps rising.
    record.id = session.next_id++;
    session.remote_players.push_back(PlayerNode{record, {}});
    ++connection.player_count;
    // The id travels in the target field with an empty payload; the client gives it to its oldest
    // player still marked as announced.
    Answer(connection, kAssignId, record.id, nullptr, 0);
}

void RemovePlayerOf(NetSession& session, HostConnection& connection, uint16_t id) {
    for (auto node = session.remote_players.begin(); node != session.remote_players.end(); ++node) {
        // Both id and owner must match, so a connection can remove only its own players.
        if (node->record.id != id || node->record.owner != connection.slot) continue;
        // Query players are removed without being reported as leaving.
        if (!node->record.is_query) session.left_players.push_back(id);
        session.remote_players.erase(node);
        // The count is checked for zero before it is lowered, so it never wraps.
        if (connection.player_count > 0) --connection.player_count;
        return;
    }
}

// A text goes once to each connection that has a player it is for: the single target, or every non-query
// player but the sender. The client hands it on to its own players.
void RelayText(NetSession& session, std::vector<HostConnection>& connections, const SessionMessage& message) {
    if (message.target != kAllPlayers) {
        // A single target that is invalid, unknown or a query player makes the text vanish
        // silently.
        if (!IsValidPlayerId(message.target)) return;
        const PlayerNode* target = RemotePlayer(session, message.target);
        if (target == nullptr || target->record.is_query) return;
        if (HostConnection* connection = ConnectionOfSlot(connections, target->record.owner))
            AppendWireMessage(connection->outbox, message);
        return;
    }
    // Marks are kept per connection index, so a connection with several recipients gets one copy.
    // Example: A holds 101 and 102, B holds 103; when 101 sends to all, both A and B are marked,
    // and A's client delivers only to 102.
    std::vector<bool> wanted(connections.size(), false);
    for (const PlayerNode& node : session.remote_players) {
        // Only the sender is skipped, so the sender's own connection still gets a copy when
        // another of its players is there.
        if (node.record.is_query || node.record.id == message.sender || !IsValidPlayerId(node.record.id)) continue;
        for (size_t i = 0; i < connections.size(); ++i)
            if (connections[i].slot == node.record.owner) wanted[i] = true;
    }
    for (size_t i = 0; i < connections.size(); ++i)
        if (wanted[i]) AppendWireMessage(connections[i].outbox, message);
}

void AnswerQuery(NetSession& session, HostConnection& connection, const SessionMessage& message) {
    // Queries must be addressed to the host (target 0); any other target gets no answer.
    if (message.target != kTargetHost) return;
    uint8_t two[2] = {0, 0};
    switch (message.type) {
        case kCountQuery: {
            uint32_t count = 0;
            for (const PlayerNode& node : session.remote_players)
                if (IsCountedPlayer(node)) ++count;
            // The count goes out as two bytes, low byte first.
            two[0] = static_cast<uint8_t>(count);
            two[1] = static_cast<uint8_t>(count >> 8);
            // The answer is addressed to the asking query player, which is what lets the client
            // file it under replies.
            Answer(connection, kCountQuery, message.sender, two, 2);
            return;
        }
        case kIdAtQuery: {
            if (message.length < 2) return;
            uint32_t index = message.payload[0] | (message.payload[1] << 8);
            uint16_t id = 0;
            for (const PlayerNode& node : session.remote_players) {
                if (!IsCountedPlayer(node)) continue;
                // The post-decrement counts down over counted players only. Index 2 skips two
                // counted players and returns the third; when the list runs out, id stays 0.
                if (index-- == 0) {
                    id = node.record.id;
                    break;
                }
            }
            two[0] = static_cast<uint8_t>(id);
            two[1] = static_cast<uint8_t>(id >> 8);
            Answer(connection, kIdAtQuery, message.sender, two, 2);
            return;
        }
        case kNameQuery: {
            if (message.length < 2) return;
            const uint16_t id = static_cast<uint16_t>(message.payload[0] | (message.payload[1] << 8));
            // Any registered player can be named, query players included, while unknown or invalid
            // ids get "NO_DATA".
            const PlayerNode* node = IsValidPlayerId(id) ? RemotePlayer(session, id) : nullptr;
            const char* name = node != nullptr ? node->record.name : "NO_DATA";
            // The payload carries no terminator; the wire format's trailing zero byte ends the
            // name.
            Answer(connection, kNameQuery, message.sender, name, static_cast<uint32_t>(strlen(name)));
            return;
        }
        case kJoinQuery:
            // A join query is answered with 1 in its first byte.
            two[0] = 1;
            Answer(connection, kJoinQuery, message.sender, two, 2);
            return;
        default:
            return;
    }
}

}  // namespace

void HandleHostMessage(NetSession& session, std::vector<HostConnection>& connections, size_t from,
                       const SessionMessage& message) {
    HostConnection& connection = connections[from];
    // Announcements come before the ownership check, because the connection may not own any player
    // yet.
    if (message.type == kAnnouncePlayer) {
        RegisterPlayer(session, connection, message);
        return;
    }
    if (OwnedSender(session, connection, message.sender) == nullptr) return;
    switch (message.type) {
        case kTextMessage:
            RelayText(session, connections, message);
            return;
        case kPlayerLeaves:
            // A leave removes the sender itself; the target is not used.
            RemovePlayerOf(session, connection, message.sender);
            return;
        case kCountQuery:
        case kIdAtQuery:
        case kNameQuery:
        case kJoinQuery:
            AnswerQuery(session, connection, message);
            return;
        default:
            return;
    }
}

void DropConnectionPlayers(NetSession& session, const HostConnection& connection) {
    for (auto node = session.remote_players.begin(); node != session.remote_players.end();) {
        if (node->record.owner != connection.slot) {
            ++node;
            continue;
        }
        if (!node->record.is_query && IsValidPlayerId(node->record.id)) session.left_players.push_back(node->record.id);
        // erase returns the next node, so the loop keeps going without stepping past a removed
        // node.
        node = session.remote_players.erase(node);
    }
}

// Returning true is what tells callers an id or a reply changed; text deliveries return false.
bool HandleClientMessage(NetSession& session, const SessionMessage& message) {
    switch (message.type) {
        case kTextMessage:
            if (!IsValidPlayerId(message.sender)) return false;
            for (PlayerNode& node : session.local_players) {
                const uint16_t id = node.record.id;
                if (node.record.is_query || !IsValidPlayerId(id)) continue;
                // A text to all skips the sender; otherwise only the exact target receives it.
                // Each wanted player gets its own copy.
                const bool wanted = message.target == kAllPlayers ? id != message.sender : id == message.target;
                if (wanted) node.queue.push_back(message);
            }
            return false;
        case kAssignId:
            // Target 0 is accepted and means the host refused the player.
            if (message.target != 0 && !IsValidPlayerId(message.target)) return false;
            for (PlayerNode& node : session.local_players) {
                // The first announced player in list order takes the id, which relies on the host
                // answering announcements in the order they were sent.
                if (node.record.id != kIdAnnounced) continue;
                node.record.id = message.target;  // 0: the host refused the player
                return true;
            }
            return false;
        case kCountQuery:
        case kIdAtQuery:
        case kNameQuery:
        case kJoinQuery:
            // The answer's target must be the id of one of this machine's query players; otherwise
            // it is dropped.
            if (!IsValidPlayerId(message.target)) return false;
            for (const PlayerNode& node : session.local_players) {
                if (node.record.is_query && node.record.id == message.target) {
                    session.replies.push_back(message);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}
