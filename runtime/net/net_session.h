// Game sessions: one machine hosts, the others join; players send texts to one player or to all.
//
// All network work of a session happens on one background thread per process, the session thread; the
// commands below only queue requests, send whole messages and read queues, under the session's one lock. The
// host runs a TCP server (port 27910 unless told otherwise) and, like every joining machine, a client
// connection to it (over the loopback address), so its own players travel the same road as everybody else's:
// the host hands out player ids (101 upward), keeps the list of all players, relays texts and answers queries.
//
// Each player receives a text sent to all players exactly once, and never its own. A player's queue keeps its
// texts until ReceiveText takes them. The waits of CreatePlayer and the queries stop as soon as the answer is
// there, and give up after 5 seconds. A client whose connection to the host is lost ends its session
// (IsSessionRunning gives 0); the host reports the players of a lost connection through NextLeftPlayer.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <deque>
#include <list>

#include "net/session_wire.h"
#include "text/basic_string.h"

constexpr int32_t kDefaultSessionPort = 27910;
constexpr uint16_t kFirstPlayerId = 101;

// A player and the texts addressed to it.
struct PlayerNode {
    PlayerRecord record;
    std::deque<SessionMessage> queue;
};

// The one session of the process, created at start-up with its locks.
struct NetSession {
    uint16_t next_id = kFirstPlayerId;
    uint16_t query_id = 0;
    int32_t server_slot = -1;
    int32_t client_slot = -1;
    std::list<PlayerNode> local_players;
    std::list<PlayerNode> remote_players;  // host only: every player, owner = the slot it arrived on
    std::deque<SessionMessage> replies;    // answers to this machine's queries
    std::deque<uint16_t> left_players;     // host only
    uint16_t last_sender = 0;
    uint8_t is_host = 0;
    uint8_t stop_requested = 1;
    uint8_t running = 0;
    uint8_t accepting = 1;
    uint8_t holds_network = 0;  // the session's own NetInit, given back once when it stops
    pthread_mutex_t lock;       // error-checking; guards every field above
    pthread_cond_t changed;     // signalled when an id, a reply or running changes
    // Whole messages on client_slot go out under this lock, so the program's thread and the session thread
    // never mix the bytes of two messages. Taken before `lock` whenever both are held.
    pthread_mutex_t send_lock;
    int wake_pipe[2] = {-1, -1};  // a byte here starts a session pass at once
};

extern NetSession* g_net_session;

// Start-up: the session object, its locks and its wake-up pipe.
void CreateNetSession();
// Shutdown: stops the session, closes every socket still open (the final NetShutdown), frees the object.
void ReleaseNetSession();

// Hosts a session at port (< 1: 27910): 1, or 0 when the port cannot be listened on.
int32_t HostSession(int32_t port);
// Joins the session hosted at host:port (< 1: 27910): 1 when the host answered the handshake, else 0 (the
// session is then idle).
int32_t JoinSession(const BasicString& host, int32_t port);
// Stops the session thread, closes the session's sockets and resets the ids.
void LeaveSession();
int32_t IsSessionRunning();
// While 0, the host accepts no new connections.
void SetAccepting(int32_t flag);
// Host only: the oldest id of a player that left (removed, or its connection lost), or 0.
int32_t NextLeftPlayer();

// Creates a player on this machine and waits for the host's id: the id, or 0. The name is cut to 127 bytes.
int32_t CreatePlayer(const BasicString& name);
// Tells the host that player id left (ids outside 1..0xFEFF send nothing). The local player stays.
void RemovePlayer(int32_t id);
// Sends text (at most 1024 bytes) from one player to another; to 0 means all players. 1 when it went out.
int32_t SendText(int32_t from, int32_t to, const BasicString& text);
// The oldest text in the queue of local player id, or "" when there is none.
BasicString ReceiveText(int32_t id);
// The sender of the text last taken by ReceiveText.
int32_t LastSender();

// Queries to the host. The number of players (query players not counted), or 0.
int32_t PlayerCount();
// The id of the index-th player; index 0 is the first non-query player in the host's order. 0 when out of range.
int32_t PlayerIdAt(int32_t index);
// The name of player id, or "NO_DATA".
BasicString PlayerName(int32_t id);
