// The session object, the session commands and the session thread.
//
// The thread waits on its sockets (and on a wake-up pipe that commands write to) for at most 10 ms per pass,
// so an idle session costs next to nothing while traffic is still handled the moment it arrives. The host's
// sends to its connections never block: what a connection cannot take yet waits in that connection's outbox,
// so one peer that stops reading never holds up the others.
#include "net/net_session.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "net/session_protocol.h"
#include "net/socket_calls.h"
#include "net/sockets.h"

// Null until CreateNetSession. While it is null, the session commands from HostSession on return
// 0, an empty string or "NO_DATA", or do nothing.
NetSession* g_net_session = nullptr;

namespace {

// Longest wait per pass of the session thread, and of each wait for room in SendWhole.
constexpr int kPassWaitMs = 10;
// 250 steps of 20 ms bound each wait for an answer at 5 s.
constexpr int kAnswerWaitSteps = 250;
constexpr int kAnswerStepMs = 20;
// Measured from the last byte that went out, so a slow peer that keeps taking data is never given
// up on.
constexpr uint32_t kSendGiveUpMs = 5000;
// Caps on one connection's messages per pass, and on accepts per pass, so one busy socket cannot
// keep the thread from the rest.
constexpr int kMessagesPerPass = 64;
constexpr int kAcceptsPerPass = 16;

// Holds session.lock for one scope; it is not copyable, so the mutex is unlocked exactly once.
class SessionLock {
public:
    explicit SessionLock(NetSession& session) : mutex_(&session.lock) { pthread_mutex_lock(mutex_); }
    ~SessionLock() { pthread_mutex_unlock(mutex_); }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

private:
    pthread_mutex_t* mutex_;
};

void Wake(NetSession& session) {
    // This is -1 when the pipe could not be made; the thread then sees a command's change only on
    // traffic or when its 10 ms wait runs out.
    if (session.wake_pipe[1] < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    ssize_t ignored = write(session.wake_pipe[1], &byte, 1);
    (void)ignored;
}

// Uses the monotonic clock, matching the one `changed` was created with. Example: 999,000,000 ns
// plus 20 ms is 1,019,000,000, carried to one more second and 19,000,000 ns.
timespec DeadlineAfterMs(int ms) {
    timespec when{};
    clock_gettime(CLOCK_MONOTONIC, &when);
    when.tv_sec += ms / 1000;
    when.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (when.tv_nsec >= 1000000000L) {
        when.tv_sec += 1;
        when.tv_nsec -= 1000000000L;
    }
    return when;
}

// Waits (lock held) until done() holds, in steps of 20 ms, at most 250 steps. Returns done()'s last answer.
template <typename Done>
bool WaitForAnswer(NetSession& session, Done done) {
    // pthread_cond_timedwait gives up the lock while waiting, so the session thread can change
    // what done() tests; done() runs after every wake-up, whether early or at the timeout.
    for (int step = 0; step < kAnswerWaitSteps; ++step) {
        if (done()) return true;
        const timespec deadline = DeadlineAfterMs(kAnswerStepMs);
        pthread_cond_timedwait(&session.changed, &session.lock, &deadline);
    }
    return done();
}

// Sends all bytes on a non-blocking descriptor, waiting for room; gives up after 5 s without progress or when
// should_stop says so. A message cut short would garble the stream, so the caller drops the connection then.
template <typename ShouldStop>
bool SendWhole(int descriptor, const char* bytes, size_t count, ShouldStop should_stop) {
    size_t sent = 0;
    uint32_t last_progress = MonotonicMs();
    while (sent < count) {
        const ssize_t result = Sockets().send_bytes(descriptor, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (result > 0) {
            sent += static_cast<size_t>(result);
            last_progress = MonotonicMs();
            continue;
        }
        // Interrupted by a signal: retry at once.
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // A result of 0 or a full buffer lands here. The wait of up to 10 ms for room repeats
        // until there is progress, should_stop answers true, or 5 s pass without progress.
        if (should_stop() || MonotonicMs() - last_progress >= kSendGiveUpMs) return false;
        pollfd wait{descriptor, POLLOUT, 0};
        Sockets().wait_for_events(&wait, 1, kPassWaitMs);
    }
    return true;
}

// Sends one whole message on the client connection, from either thread.
bool SendOnClient(NetSession& session, const std::string& bytes) {
    // send_lock keeps the command thread's messages and the session thread's announcements from
    // interleaving on the one stream. session.lock is held only to read the slot, never while
    // sending, and is always taken after send_lock, as in CloseSessionSockets.
    pthread_mutex_lock(&session.send_lock);
    int32_t slot;
    {
        SessionLock hold(session);
        slot = session.client_slot;
    }
    const int descriptor = SocketDescriptor(slot);
    bool sent = false;
    // A closed or unset slot gives a negative descriptor, and the call returns false without
    // sending.
    if (descriptor >= 0) {
        // The stop check lets StopSession end a send that is still waiting for room.
        sent = SendWhole(descriptor, bytes.data(), bytes.size(), [&session] {
            SessionLock hold(session);
            return session.stop_requested != 0;
        });
        // Part of a message may have gone: the connection can no longer be trusted. The session thread sees
        // it closed and ends the session.
        if (!sent) Sockets().shutdown_socket(descriptor, SHUT_RDWR);
    }
    pthread_mutex_unlock(&session.send_lock);
    return sent;
}

bool SendMessageOnClient(NetSession& session, uint8_t type, uint16_t target, uint16_t sender, const void* payload,
                         uint32_t length) {
    std::string bytes;
    AppendWireMessage(bytes, type, target, sender, payload, length);
    return SendOnClient(session, bytes);
}

// Session messages are small and each goes out whole in one send: waiting to gather more only adds latency.
void SendAtOnce(int32_t slot) {
    const int on = 1;
    Sockets().set_option(SocketDescriptor(slot), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// Closes the session's two sockets and marks it stopped, as one change under both locks (the send lock first,
// so no message is half written when its socket goes). Waiters on `changed` are told when `wake_waiters`.
void CloseSessionSockets(NetSession& session, bool wake_waiters) {
    // Taking send_lock first means a send in progress finishes, or gives up, before its socket
    // closes.
    pthread_mutex_lock(&session.send_lock);
    {
        SessionLock hold(session);
        if (session.server_slot >= 0) SocketClose(session.server_slot);
        if (session.client_slot >= 0) SocketClose(session.client_slot);
        session.server_slot = -1;
        session.client_slot = -1;
        // A later session numbers players from kFirstPlayerId again, registers a new query player
        // and accepts connections.
        session.next_id = kFirstPlayerId;
        session.query_id = 0;
        session.accepting = 1;
        session.stop_requested = 1;
        session.running = 0;
        if (wake_waiters) pthread_cond_broadcast(&session.changed);
    }
    pthread_mutex_unlock(&session.send_lock);
}

// Everything the session thread owns: the host's connection table and the client connection's reader.
class SessionThread {
public:
    // The role and the two slots are copied once under the lock; every other member of this class
    // is used only on the session thread, without the lock.
    explicit SessionThread(NetSession& session) : session_(session) {
        SessionLock hold(session_);
        is_host_ = session_.is_host != 0;
        client_slot_ = session_.client_slot;
        server_slot_ = session_.server_slot;
    }

    // Each pass waits, collects new local players under the lock and announces them outside it,
    // reads the connections without the lock, applies every message in one locked step, then
    // flushes and prunes the host's table. It returns when a stop is requested or the client
    // connection is lost.
    void Run() {
        std::vector<SessionMessage> client_messages;
        std::vector<std::pair<size_t, SessionMessage>> host_messages;
        for (;;) {
            WaitForTraffic();
            std::vector<std::string> announcements;
            {
                SessionLock hold(session_);
                if (session_.stop_requested) return;
                accepting_ = session_.accepting != 0;
                for (PlayerNode& node : session_.local_players) {
                    // A pending player is announced once and marked, so the next pass skips it.
                    if (node.record.id != kIdPending) continue;
                    uint8_t record[kPlayerRecordSize];
                    EncodePlayerRecord(node.record, record);
                    announcements.emplace_back();
                    AppendWireMessage(announcements.back(), kAnnouncePlayer, kTargetHost, 0, record, kPlayerRecordSize);
                    node.record.id = kIdAnnounced;
                }
            }
            // Sent outside the lock, since SendOnClient takes session.lock itself and may wait up
            // to 5 s for room.
            for (const std::string& announcement : announcements)
                if (!SendOnClient(session_, announcement)) client_lost_ = true;

            client_messages.clear();
            ReadClientConnection(client_messages);
            host_messages.clear();
            if (is_host_) {
                if (accepting_) AcceptConnections();
                ReadHostConnections(host_messages);
            }
            {
                SessionLock hold(session_);
                bool changed = false;
                // Host-side messages are applied before the client's in the same pass. Each
                // carries its index in connections_, which holds until DropBrokenConnections
                // reorders the table.
                for (const auto& entry : host_messages) HandleHostMessage(session_, connections_, entry.first, entry.second);
                for (const SessionMessage& message : client_messages) changed |= HandleClientMessage(session_, message);
                // Wakes commands waiting in WaitForAnswer.
                if (changed) pthread_cond_broadcast(&session_.changed);
            }
            if (is_host_) {
                FlushOutboxes();
                DropBrokenConnections();
            }
            // A lost client connection ends the thread, and with it the session.
            if (client_lost_) return;
        }
    }

    // Closes everything the session opened and marks it stopped.
    void Finish() {
        // The host's peer sockets close first, then the session's own, with waiters woken.
        for (HostConnection& connection : connections_) SocketClose(connection.slot);
        connections_.clear();
        CloseSessionSockets(session_, true);
    }

private:
    void WaitForTraffic() {
        waits_.clear();
        // Index 0 is the wake pipe and index 1 the client connection. For the host there follows
        // the listening socket while accepting, then one entry per connection from
        // first_connection_wait_ on.
        waits_.push_back(pollfd{session_.wake_pipe[0], POLLIN, 0});
        waits_.push_back(pollfd{SocketDescriptor(client_slot_), POLLIN, 0});
        if (is_host_) {
            // While not accepting, pending connections stay in the backlog and must not wake every pass.
            if (accepting_) waits_.push_back(pollfd{SocketDescriptor(server_slot_), POLLIN, 0});
            first_connection_wait_ = waits_.size();
            for (const HostConnection& connection : connections_) {
                // POLLOUT is asked for only while bytes wait, since an idle writable socket would
                // end every wait at once.
                const short events = connection.outbox.size() > connection.outbox_sent ? POLLIN | POLLOUT : POLLIN;
                waits_.push_back(pollfd{connection.descriptor, events, 0});
            }
        }
        for (pollfd& wait : waits_) wait.revents = 0;
        Sockets().wait_for_events(waits_.data(), waits_.size(), kPassWaitMs);
        if (waits_[0].revents & POLLIN) {
            char drain[64];
            // The pipe is non-blocking, so the drain stops once it is empty, and one wake-up does
            // not fire again on the next pass.
            while (read(session_.wake_pipe[0], drain, sizeof(drain)) > 0) {
            }
        }
    }

    // Whether a connection needs reading this pass: something arrived, or half a message may have stalled.
    bool HasTraffic(size_t wait_index, const MessageReader& reader) const {
        return waits_[wait_index].revents != 0 || reader.InsideMessage();
    }

    void ReadClientConnection(std::vector<SessionMessage>& messages) {
        const int descriptor = SocketDescriptor(client_slot_);
        // A negative descriptor means the client slot is gone; the thread ends after this pass.
        if (descriptor < 0) {
            client_lost_ = true;
            return;
        }
        if (!HasTraffic(1, client_reader_)) return;
        DescriptorSource source(descriptor);
        for (int i = 0; i < kMessagesPerPass; ++i) {
            // incoming_ is reused for each read and copied into the list. kWaiting means no whole
            // message yet; any other outcome loses the client.
            const MessageReader::Outcome outcome = client_reader_.Read(source, MonotonicMs(), incoming_);
            if (outcome == MessageReader::Outcome::kMessage) {
                messages.push_back(incoming_);
                continue;
            }
            if (outcome != MessageReader::Outcome::kWaiting) client_lost_ = true;
            return;
        }
    }

    void AcceptConnections() {
        for (int i = 0; i < kAcceptsPerPass; ++i) {
            int32_t peer = 0;
            const int32_t slot = TcpAccept(server_slot_, peer);
            // A negative slot ends accepting for this pass.
            if (slot < 0) return;
            if (connections_.size() >= kHostConnectionLimit) {
                // The table is full: the peer learns at once instead of waiting in the backlog.
                SocketClose(slot);
                continue;
            }
            SendAtOnce(slot);
            connections_.emplace_back();
            connections_.back().slot = slot;
            connections_.back().descriptor = SocketDescriptor(slot);
        }
    }

    void ReadHostConnections(std::vector<std::pair<size_t, SessionMessage>>& messages) {
        // One timestamp serves every connection this pass.
        const uint32_t now = MonotonicMs();
        for (size_t index = 0; index < connections_.size(); ++index) {
            HostConnection& connection = connections_[index];
            // Connections accepted during this pass were not waited on; they are read from the next one.
            const size_t wait_index = first_connection_wait_ + index;
            // Broken connections are skipped but stay in the table until DropBrokenConnections.
            if (connection.broken || wait_index >= waits_.size() || !HasTraffic(wait_index, connection.reader)) continue;
            DescriptorSource source(connection.descriptor);
            for (int i = 0; i < kMessagesPerPass; ++i) {
                const MessageReader::Outcome outcome = connection.reader.Read(source, now, incoming_);
                if (outcome == MessageReader::Outcome::kMessage) {
                    messages.emplace_back(index, incoming_);
                    continue;
                }
                // Messages read before the failure are still handled.
                if (outcome != MessageReader::Outcome::kWaiting) connection.broken = true;
                break;
            }
        }
    }

    void FlushOutboxes() {
        for (HostConnection& connection : connections_) {
            // Sends until everything is out or the socket is full. A result of 0, EAGAIN or
            // EWOULDBLOCK stops without marking the connection; any other error marks it broken.
            while (!connection.broken && connection.outbox_sent < connection.outbox.size()) {
                const ssize_t result =
                    Sockets().send_bytes(connection.descriptor, connection.outbox.data() + connection.outbox_sent,
                                         connection.outbox.size() - connection.outbox_sent, MSG_NOSIGNAL);
                if (result > 0) {
                    connection.outbox_sent += static_cast<size_t>(result);
                } else if (result < 0 && errno == EINTR) {
                    continue;
                } else {
                    if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK) connection.broken = true;
                    break;
                }
            }
            if (connection.outbox_sent == connection.outbox.size()) {
                connection.outbox.clear();
                connection.outbox_sent = 0;
            } else if (connection.outbox_sent > connection.outbox.size() / 2) {
                connection.outbox.erase(0, connection.outbox_sent);
                connection.outbox_sent = 0;
            }
            // A peer whose unsent bytes exceed kOutboxLimit is dropped rather than left to grow
            // the buffer.
            if (connection.outbox.size() - connection.outbox_sent > kOutboxLimit) connection.broken = true;
        }
    }

    // Lost connections go, their players reported as left; the last entry of the table takes each one's place.
    void DropBrokenConnections() {
        bool any = false;
        for (const HostConnection& connection : connections_) any |= connection.broken;
        if (!any) return;
        {
            // Players are reported under the lock before any entry moves, while the table still
            // matches this pass.
            SessionLock hold(session_);
            for (const HostConnection& connection : connections_)
                if (connection.broken) DropConnectionPlayers(session_, connection);
        }
        // After a swap the index stays put, so the moved entry is checked too. Example: A broken,
        // B, C broken becomes C, B, then just B.
        for (size_t index = 0; index < connections_.size();) {
            if (!connections_[index].broken) {
                ++index;
                continue;
            }
            SocketClose(connections_[index].slot);
            if (index + 1 != connections_.size()) connections_[index] = std::move(connections_.back());
            connections_.pop_back();
        }
    }

    NetSession& session_;
    bool is_host_ = false;
    bool accepting_ = true;
    // Set by a failed announcement or a lost client read, and checked at the end of each pass.
    bool client_lost_ = false;
    int32_t client_slot_ = -1;
    int32_t server_slot_ = -1;
    MessageReader client_reader_;
    SessionMessage incoming_;
    std::vector<HostConnection> connections_;
    std::vector<pollfd> waits_;
    // The index in waits_ of connections_[0]'s entry.
    size_t first_connection_wait_ = 0;
};

void* SessionThreadMain(void* argument) {
    NetSession& session = *static_cast<NetSession*>(argument);
    SessionThread* thread = nullptr;
    // Running out of memory while building the thread object or during Run is caught and ends the
    // session like a stop.
    try {
        thread = new SessionThread(session);
        thread->Run();
    } catch (const std::bad_alloc&) {
        puts("session: out of memory, session stopped");
    }
    if (thread != nullptr) {
        thread->Finish();
        delete thread;
    } else {
        SessionLock hold(session);
        session.stop_requested = 1;
        session.running = 0;
        pthread_cond_broadcast(&session.changed);
    }
    return nullptr;
}

// Stops the thread (if any), closes what it left open, gives the session's network use back.
void StopSession(NetSession& session) {
    {
        SessionLock hold(session);
        session.stop_requested = 1;
        Wake(session);
        // Waits in 50 ms steps, with no limit, until the thread marks itself stopped; with no
        // thread running it does not wait at all.
        while (session.running) {
            const timespec deadline = DeadlineAfterMs(50);
            pthread_cond_timedwait(&session.changed, &session.lock, &deadline);
        }
    }
    // Closes whatever the thread left open; after Finish the slots are already -1, so nothing is
    // closed twice.
    CloseSessionSockets(session, false);
    bool give_back;
    {
        SessionLock hold(session);
        // holds_network makes NetShutdown run once for each NetInit done by PrepareSession.
        give_back = session.holds_network != 0;
        session.holds_network = 0;
    }
    if (give_back) NetShutdown();
}

void EmptyLists(NetSession& session) {
    SessionLock hold(session);
    session.local_players.clear();
    session.remote_players.clear();
    session.replies.clear();
    session.left_players.clear();
    session.last_sender = 0;
}

// Stops, empties, and takes the network for a new session.
void PrepareSession(NetSession& session) {
    // The old thread stops before the lists are emptied, so it no longer touches them.
    StopSession(session);
    EmptyLists(session);
    NetInit();
    SessionLock hold(session);
    session.holds_network = 1;
}

bool StartThread(NetSession& session, uint8_t is_host) {
    {
        SessionLock hold(session);
        // running is set before the thread exists, so a StopSession right after this call waits
        // for it; the thread is detached and never joined.
        session.stop_requested = 0;
        session.is_host = is_host;
        session.running = 1;
    }
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, SessionThreadMain, &session) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        SessionLock hold(session);
        // If no thread starts, the flags go back to stopped so StopSession does not wait.
        session.stop_requested = 1;
        session.running = 0;
    }
    return started;
}

// Appends a local player and waits for its id: the id, or 0.
int32_t AddLocalPlayer(NetSession& session, const char* name, bool is_query) {
    SessionLock hold(session);
    session.local_players.emplace_back();
    PlayerNode* node = &session.local_players.back();
    // The owner starts at -1 and the id stays pending until the session thread announces the
    // player; a query player is named "query" whatever name is passed.
    node->record.owner = -1;
    node->record.id = kIdPending;
    node->record.is_query = is_query ? 1 : 0;
    node->record.created_on_host = session.is_host;
    SetPlayerName(node->record, is_query ? "query" : name);
    Wake(session);
    // The wait ends on a valid id, an id of 0, a stopped session, or after 5 s; only a valid id is
    // returned.
    WaitForAnswer(session, [&] {
        return IsValidPlayerId(node->record.id) || node->record.id == 0 || !session.running;
    });
    return IsValidPlayerId(node->record.id) ? node->record.id : 0;
}

// One query to the host; true and the answer, or false when none came.
bool RunQuery(NetSession& session, uint8_t type, const void* payload, uint32_t length, SessionMessage& answer) {
    uint16_t query_id;
    {
        SessionLock hold(session);
        if (!session.running) return false;
        query_id = session.query_id;
    }
    // The query player is registered once per session and its id kept in query_id, which
    // CloseSessionSockets resets to 0.
    if (query_id == 0) {
        query_id = static_cast<uint16_t>(AddLocalPlayer(session, nullptr, true));
        if (query_id == 0) return false;
        SessionLock hold(session);
        session.query_id = query_id;
    }
    {
        SessionLock hold(session);
        // Replies left from earlier queries are cleared before sending, so an old answer is not
        // taken.
        session.replies.clear();
    }
    if (!SendMessageOnClient(session, type, kTargetHost, query_id, payload, length)) return false;
    SessionLock hold(session);
    const bool answered = WaitForAnswer(session, [&] {
        while (!session.replies.empty() && session.replies.front().type != type) session.replies.pop_front();
        return !session.replies.empty() || !session.running;
    });
    if (!answered || session.replies.empty()) return false;
    answer = session.replies.front();
    session.replies.pop_front();
    return true;
}

// Example: 0 or a negative port gives kDefaultSessionPort, and 5000 stays 5000.
int32_t SessionPort(int32_t port) { return port < 1 ? kDefaultSessionPort : port; }


}  // namespace

void CreateNetSession() {
    // Runs once; later calls leave the existing session as it is.
    if (g_net_session != nullptr) return;
    NetSession* session = new NetSession();
    pthread_mutexattr_t kind;
    pthread_mutexattr_init(&kind);
    // Error-checking mutexes report a relock by the same thread instead of hanging.
    pthread_mutexattr_settype(&kind, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&session->lock, &kind);
    pthread_mutex_init(&session->send_lock, &kind);
    pthread_mutexattr_destroy(&kind);
    pthread_condattr_t clock;
    pthread_condattr_init(&clock);
    // CLOCK_MONOTONIC matches DeadlineAfterMs, so waits are not thrown off when the wall clock
    // changes.
    pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);
    pthread_cond_init(&session->changed, &clock);
    pthread_condattr_destroy(&clock);
    // Non-blocking for Wake and for the drain in WaitForTraffic. On failure both ends are -1 and
    // the thread relies on its 10 ms timeout.
    if (pipe2(session->wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) session->wake_pipe[0] = session->wake_pipe[1] = -1;
    g_net_session = session;
}

void ReleaseNetSession() {
    if (g_net_session != nullptr) {
        NetSession* session = g_net_session;
        // Stopped before the locks and the pipe are destroyed, since the thread uses them.
        StopSession(*session);
        g_net_session = nullptr;
        pthread_cond_destroy(&session->changed);
        pthread_mutex_destroy(&session->send_lock);
        pthread_mutex_destroy(&session->lock);
        if (session->wake_pipe[0] >= 0) close(session->wake_pipe[0]);
        if (session->wake_pipe[1] >= 0) close(session->wake_pipe[1]);
        delete session;
    }
    // The runtime's end closes whatever sockets the program left open.
    NetShutdown();
}

int32_t HostSession(int32_t port) {
    if (g_net_session == nullptr) return 0;
    NetSession& session = *g_net_session;
    PrepareSession(session);
    port = SessionPort(port);
    const int32_t server = TcpListen(port);
    // Each failure stops the session again, closing what was opened and giving the network back,
    // and returns 0.
    if (server < 0) {
        StopSession(session);
        return 0;
    }
    {
        SessionLock hold(session);
        session.server_slot = server;
    }
    // The host's own players reach its server over the loopback address, which every machine has, whatever
    // state its other network interfaces are in.
    const int32_t client = TcpConnect(BasicString("127.0.0.1"), port);
    if (client < 0) {
        StopSession(session);
        return 0;
    }
    SendAtOnce(client);
    {
        SessionLock hold(session);
        session.client_slot = client;
    }
    // The thread starts only once both slots are set, since it copies them a single time when it
    // begins.
    if (!StartThread(session, 1)) {
        StopSession(session);
        return 0;
    }
    return 1;
}

int32_t JoinSession(const BasicString& host, int32_t port) {
    if (g_net_session == nullptr) return 0;
    NetSession& session = *g_net_session;
    PrepareSession(session);
    const int32_t client = TcpConnect(host, SessionPort(port));
    if (client < 0) {
        StopSession(session);
        return 0;
    }
    SendAtOnce(client);
    {
        SessionLock hold(session);
        session.client_slot = client;
    }
    if (!StartThread(session, 0)) {
        StopSession(session);
        return 0;
    }
    SessionMessage answer;
    // The host must answer the join query with a first payload byte of 1. No answer within 5 s,
    // any other answer, or a lost connection stops the session.
    if (!RunQuery(session, kJoinQuery, nullptr, 0, answer) || answer.length < 1 || answer.payload[0] != 1) {
        StopSession(session);
        return 0;
    }
    return 1;
}

void LeaveSession() {
    if (g_net_session != nullptr) StopSession(*g_net_session);
}

int32_t IsSessionRunning() {
    if (g_net_session == nullptr) return 0;
    SessionLock hold(*g_net_session);
    return g_net_session->running;
}

void SetAccepting(int32_t flag) {
    if (g_net_session == nullptr) return;
    SessionLock hold(*g_net_session);
    // No wake-up is sent; the thread reads the flag after its next wait, within about 10 ms.
    g_net_session->accepting = flag != 0 ? 1 : 0;
}

int32_t NextLeftPlayer() {
    if (g_net_session == nullptr) return 0;
    SessionLock hold(*g_net_session);
    // Host only; hands out one id per call, from the front of the list, and 0 when none is left.
    if (!g_net_session->is_host || g_net_session->left_players.empty()) return 0;
    const uint16_t id = g_net_session->left_players.front();
    g_net_session->left_players.pop_front();
    return id;
}

int32_t CreatePlayer(const BasicString& name) {
    if (g_net_session == nullptr) return 0;
    return AddLocalPlayer(*g_net_session, name.c_str(), false);
}

void RemovePlayer(int32_t id) {
    if (g_net_session == nullptr || !IsValidPlayerId(static_cast<uint32_t>(id))) return;
    // This only sends a message to the host; the local player list is not changed here.
    SendMessageOnClient(*g_net_session, kPlayerLeaves, kTargetHost, static_cast<uint16_t>(id), nullptr, 0);
}

int32_t SendText(int32_t from, int32_t to, const BasicString& text) {
    if (g_net_session == nullptr) return 0;
    // A target of 0 means every player.
    if (to == 0) to = kAllPlayers;
    if (!IsValidPlayerId(static_cast<uint32_t>(from)) || (to != kAllPlayers && !IsValidPlayerId(static_cast<uint32_t>(to))))
        return 0;
    // Longer texts are refused rather than cut.
    if (text.length() > kLongestPayload) return 0;
    return SendMessageOnClient(*g_net_session, kTextMessage, static_cast<uint16_t>(to), static_cast<uint16_t>(from),
                               text.c_str(), text.length())
               ? 1
               : 0;
}

BasicString ReceiveText(int32_t id) {
    if (g_net_session == nullptr) return BasicString();
    NetSession& session = *g_net_session;
    SessionLock hold(session);
    for (PlayerNode& node : session.local_players) {
        // Query players are skipped; the sender of the message taken is kept for LastSender.
        if (node.record.id != id || node.record.is_query) continue;
        if (node.queue.empty()) return BasicString();
        BasicString text(reinterpret_cast<const char*>(node.queue.front().payload));
        session.last_sender = node.queue.front().sender;
        node.queue.pop_front();
        return text;
    }
    return BasicString();
}

int32_t LastSender() {
    if (g_net_session == nullptr) return 0;
    SessionLock hold(*g_net_session);
    return g_net_session->last_sender;
}

int32_t PlayerCount() {
    if (g_net_session == nullptr) return 0;
    SessionMessage answer;
    if (!RunQuery(*g_net_session, kCountQuery, nullptr, 0, answer) || answer.length < 2) return 0;
    // Two bytes, low first. Example: 3 and 1 give 3 + 256 = 259.
    return answer.payload[0] | (answer.payload[1] << 8);
}

int32_t PlayerIdAt(int32_t index) {
    if (g_net_session == nullptr || index < 0 || index > 0xFFFF) return 0;
    // The index goes out low byte first, the same order the answer comes back in.
    const uint8_t request[2] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
    SessionMessage answer;
    if (!RunQuery(*g_net_session, kIdAtQuery, request, 2, answer) || answer.length < 2) return 0;
    return answer.payload[0] | (answer.payload[1] << 8);
}

BasicString PlayerName(int32_t id) {
    if (g_net_session == nullptr || id < 0 || id > 0xFFFF) return BasicString("NO_DATA");
    const uint8_t request[2] = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    SessionMessage answer;
    // "NO_DATA" stands for both an out-of-range id and an unanswered query.
    if (!RunQuery(*g_net_session, kNameQuery, request, 2, answer)) return BasicString("NO_DATA");
    return BasicString(reinterpret_cast<const char*>(answer.payload));
}
