// What the session thread does with each message, apart from the sockets: the host's registrations, relays
// and answers, and a client's delivery of texts, ids and answers.
//
// Every function here runs under the session lock. The host never trusts a peer: a message whose sender is
// not a player of the connection it came on, ids outside 1..0xFEFF and short payloads are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_session.h"
#include "net/session_wire.h"

constexpr size_t kHostConnectionLimit = 128;
// A peer that lets this much of what the host sends it pile up unread is dropped.
constexpr size_t kOutboxLimit = 1u << 20;
constexpr uint32_t kPlayersPerConnection = 64;

// One connection of the host's table.
struct HostConnection {
    int32_t slot = -1;
    int descriptor = -1;
    MessageReader reader;
    std::string outbox;      // bytes waiting to go out
    size_t outbox_sent = 0;  // how many of them have gone
    uint32_t player_count = 0;
    bool broken = false;
};

// The host's handling of a message that arrived on connections[from].
void HandleHostMessage(NetSession& session, std::vector<HostConnection>& connections, size_t from,
                       const SessionMessage& message);
// Removes every player of a lost connection; the ids of non-query players go to left_players.
void DropConnectionPlayers(NetSession& session, const HostConnection& connection);
// A client's handling of a message from the host. True when an id or a reply changed.
bool HandleClientMessage(NetSession& session, const SessionMessage& message);
