// The socket slot table and the socket commands.
//
// The table is shared by the program's thread and the session thread, so claiming and freeing a slot happen
// under one small lock; a claimed slot holds a placeholder until its socket is made, so two threads never get
// the same slot. Sends and receives on a slot need no lock: each slot is used by one thread at a time.
#include "net/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "net/socket_calls.h"

namespace {

// Keeps a fixed table of socket slots, each holding a descriptor, its address and a datagram flag;
// descriptor -1 marks a free slot and -2 a claimed one. A command claims a slot under the lock,
// makes and sets up its socket without the lock, then publishes it with FillSlot, or gives the
// claim back through AbandonSocket on failure. Sends, receives and lookups copy a slot out under
// the lock and then use the descriptor unlocked. Each command stores an error number in one atomic
// last-error value. NetInit and NetShutdown count users, and the final shutdown empties the table.
constexpr int kFreeDescriptor = -1;
constexpr int kClaimedDescriptor = -2;  // taken by a command that is still making its socket
// The largest receive is 1 MiB; SocketReceive clamps larger requests to this.
constexpr int32_t kLargestReceive = 1 << 20;
// How long SendAll waits for room before it tries the send again.
constexpr int kSendRetryWaitMs = 100;
// The cap on LocalAddressList's text. An address that would push the text past it is left out,
// along with every address after it.
constexpr size_t kLocalListLimit = 4095;

struct SocketSlot {
    int descriptor = kFreeDescriptor;
    sockaddr_in address{};
    uint8_t is_datagram = 0;
};

SocketSlot g_slots[kSocketSlotCount];
std::mutex g_slot_lock;
// The count of NetInit calls not yet matched by NetShutdown, guarded by g_slot_lock.
int32_t g_net_users = 0;
// Relaxed order is enough because only the number itself is shared; nothing else is published
// through it.
std::atomic<int32_t> g_last_error{0};

void RecordError(int error) { g_last_error.store(error, std::memory_order_relaxed); }
void RecordErrno() { RecordError(errno); }

// Port 0 passes. UdpOpen then leaves the socket unbound, and TcpListen binds with it.
bool IsValidPort(int32_t port) { return port >= 0 && port <= 65535; }

// The first free slot, marked as claimed; -1 with error 12 when all are in use.
int32_t ClaimSlot() {
    std::lock_guard<std::mutex> hold(g_slot_lock);
    for (int32_t slot = 0; slot < kSocketSlotCount; ++slot) {
        if (g_slots[slot].descriptor == kFreeDescriptor) {
            // A claimed slot has a negative descriptor, so ReadSlot and SocketClose treat it as
            // not in use until FillSlot stores the real one.
            g_slots[slot].descriptor = kClaimedDescriptor;
            return slot;
        }
    }
    RecordError(ENOMEM);
    return -1;
}

void ReleaseClaim(int32_t slot) {
    std::lock_guard<std::mutex> hold(g_slot_lock);
    // Resets the whole slot, which makes the descriptor free again.
    g_slots[slot] = SocketSlot();
}

void FillSlot(int32_t slot, int descriptor, const sockaddr_in& address, uint8_t is_datagram) {
    std::lock_guard<std::mutex> hold(g_slot_lock);
    g_slots[slot].descriptor = descriptor;
    g_slots[slot].address = address;
    g_slots[slot].is_datagram = is_datagram;
}

// A copy of a slot in use, or false.
bool ReadSlot(int32_t slot, SocketSlot& copy) {
    // The range is checked before locking, so a bad index never touches the table.
    if (slot < 0 || slot >= kSocketSlotCount) return false;
    std::lock_guard<std::mutex> hold(g_slot_lock);
    if (g_slots[slot].descriptor < 0) return false;
    // The copy lets the caller use the descriptor after the lock is released.
    copy = g_slots[slot];
    return true;
}

void MakeNonblocking(int descriptor) {
    int on = 1;
    Sockets().set_nonblocking_io(descriptor, &on);
    // Records whatever errno holds after the call, so this overwrites the error the command
    // recorded just before.
    RecordErrno();
}

sockaddr_in AnyAddressAt(int32_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Closes a descriptor taken from a slot; a TCP socket is shut down both ways first. True when the close worked.
bool CloseDescriptor(int descriptor, bool is_datagram) {
    // The shutdown's result is ignored; only the close decides the return value.
    if (!is_datagram) Sockets().shutdown_socket(descriptor, SHUT_RDWR);
    const bool closed = Sockets().close_socket(descriptor) == 0;
    RecordErrno();
    return closed;
}

// Gives up a failed new socket: the error of the call that failed is the one kept.
int32_t AbandonSocket(int32_t slot, int descriptor) {
    // Saved first because close_socket and ReleaseClaim may change errno. For example, when bind
    // fails with EADDRINUSE, that error is kept even if the close then succeeds.
    const int error = errno;
    // A negative descriptor means the open itself failed, so there is nothing to close.
    if (descriptor >= 0) Sockets().close_socket(descriptor);
    ReleaseClaim(slot);
    RecordError(error);
    return -1;
}

// Sends every byte, waiting for room whenever the socket has none. The peer closing does not raise SIGPIPE.
int32_t SendAll(int descriptor, const char* bytes, uint32_t count, const sockaddr_in* to) {
    uint32_t sent = 0;
    // Partial sends advance the offset. For example, count 5000 with a first send of 3000 sends
    // the next 2000 from bytes + 3000.
    while (sent < count) {
        const ssize_t result =
            to == nullptr
                ? Sockets().send_bytes(descriptor, bytes + sent, count - sent, MSG_NOSIGNAL)
                : Sockets().send_bytes_to(descriptor, bytes + sent, count - sent, MSG_NOSIGNAL,
                                          reinterpret_cast<const sockaddr*>(to), sizeof(*to));
        RecordErrno();
        if (result >= 0) {
            sent += static_cast<uint32_t>(result);
            continue;
        }
        // An interrupted send is retried at once, without waiting.
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        // A full socket: wait for room instead of spinning on the retry.
        pollfd wait{descriptor, POLLOUT, 0};
        // The poll's result is ignored. Room or a timeout both lead back to another send attempt.
        Sockets().wait_for_events(&wait, 1, kSendRetryWaitMs);
    }
    RecordError(0);
    return static_cast<int32_t>(sent);
}

// The machine's IPv4 addresses other than 127.x.x.x, each followed by separator.
BasicString LocalAddressList(const char* separator) {
    BasicString list;
    char name[256];
    if (Sockets().host_name(name, sizeof(name)) != 0) {
        RecordErrno();
        return list;
    }
    // Terminates the name in case host_name truncated it without a terminator.
    name[sizeof(name) - 1] = 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup returns an empty list and records no error.
    if (Sockets().lookup_addresses(name, nullptr, &hints, &found) != 0) return list;
    const size_t separator_length = strlen(separator);
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || entry->ai_addr == nullptr) continue;
        const uint8_t* octets =
            reinterpret_cast<const uint8_t*>(&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
        char dotted[16];
        snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
        if (strncmp(dotted, "127.", 4) == 0) continue;
        if (list.length() + strlen(dotted) + separator_length > kLocalListLimit) break;
        list.Append(dotted);
        list.Append(separator);
    }
    Sockets().free_addresses(found);
    return list;
}

}  // namespace

int32_t NetInit() {
    std::lock_guard<std::mutex> hold(g_slot_lock);
    ++g_net_users;
    return 1;
}

void NetShutdown() {
    SocketSlot closing[kSocketSlotCount];
    int32_t count = 0;
    {
        std::lock_guard<std::mutex> hold(g_slot_lock);
        --g_net_users;
        // Still in use by another caller. A count that falls to 0 or below is reset to 0 and the
        // table is emptied.
        if (g_net_users > 0) return;
        g_net_users = 0;
        for (SocketSlot& slot : g_slots) {
            // Slots in use are copied out so they can be closed after the lock is released.
            if (slot.descriptor >= 0) closing[count++] = slot;
            // Claimed slots are left alone, so the command still making its socket can fill its
            // own slot.
            if (slot.descriptor != kClaimedDescriptor) slot = SocketSlot();
        }
    }
    // Closing outside the lock keeps a slow shutdown from blocking threads that claim or read
    // slots.
    for (int32_t i = 0; i < count; ++i) CloseDescriptor(closing[i].descriptor, closing[i].is_datagram != 0);
}

int32_t NetUserCount() {
    std::lock_guard<std::mutex> hold(g_slot_lock);
    return g_net_users;
}

int32_t TcpListen(int32_t port) {
    if (!IsValidPort(port)) {
        RecordError(EINVAL);
        return -1;
    }
    const int32_t slot = ClaimSlot();
    if (slot < 0) return -1;
    const int descriptor = Sockets().open_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Called with a negative descriptor, AbandonSocket only releases the claim.
    if (descriptor < 0) return AbandonSocket(slot, descriptor);
    // A host that stops and starts again at once must not find its port held by the old connections.
    const int reuse = 1;
    // The option's result is not checked; a failure here does not stop the listen.
    Sockets().set_option(descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const sockaddr_in address = AnyAddressAt(port);
    if (Sockets().bind_socket(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        Sockets().listen_socket(descriptor, 10) != 0)
        return AbandonSocket(slot, descriptor);
    RecordErrno();
    // The slot goes live before the socket is made non-blocking, and MakeNonblocking then records
    // its own errno.
    FillSlot(slot, descriptor, address, 0);
    MakeNonblocking(descriptor);
    return slot;
}

int32_t TcpAccept(int32_t listening_slot, int32_t& peer_address) {
    peer_address = 0;
    SocketSlot listening;
    if (!ReadSlot(listening_slot, listening)) {
        RecordError(EBADF);
        return -1;
    }
    if (listening.is_datagram) {
        RecordError(0);
        return -1;
    }
    sockaddr_in peer{};
    socklen_t peer_size = sizeof(peer);
    // The listening socket is non-blocking, so with nothing pending this returns -1 with EAGAIN
    // recorded.
    const int descriptor = Sockets().accept_socket(listening.descriptor, reinterpret_cast<sockaddr*>(&peer), &peer_size);
    RecordErrno();
    if (descriptor < 0) return -1;
    const int32_t slot = ClaimSlot();
    if (slot < 0) {
        // An accepted connection that finds no free slot is closed at once.
        Sockets().close_socket(descriptor);
        RecordError(ENOMEM);
        return -1;
    }
    FillSlot(slot, descriptor, peer, 0);
    MakeNonblocking(descriptor);
    peer_address = static_cast<int32_t>(ntohl(peer.sin_addr.s_addr));
    return slot;
}

int32_t TcpConnect(const BasicString& host, int32_t port) {
    if (!IsValidPort(port)) {
        RecordError(EINVAL);
        return -1;
    }
    const NetAddress resolved = ResolveAddress(host, port);
    // All zero means the name did not resolve; ResolveAddress has already recorded EHOSTUNREACH.
    if (resolved.address == 0 && resolved.port == 0) return -1;
    const int32_t slot = ClaimSlot();
    if (slot < 0) return -1;
    // The socket is still blocking here, so the connect below waits for the outcome.
    const int descriptor = Sockets().open_socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (descriptor < 0) return AbandonSocket(slot, descriptor);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = resolved.address;
    // resolved.port is already in network order.
    address.sin_port = resolved.port;
    if (Sockets().connect_socket(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return AbandonSocket(slot, descriptor);
    RecordErrno();
    FillSlot(slot, descriptor, address, 0);
    MakeNonblocking(descriptor);
    return slot;
}

int32_t UdpOpen(int32_t port) {
    if (!IsValidPort(port)) {
        RecordError(EINVAL);
        return -1;
    }
    const int32_t slot = ClaimSlot();
    if (slot < 0) return -1;
    const sockaddr_in address = AnyAddressAt(port);
    const int descriptor = Sockets().open_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (descriptor < 0) return AbandonSocket(slot, descriptor);
    // With port 0 the socket is not bound here; the system picks a port on the first send.
    if (port != 0 &&
        Sockets().bind_socket(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return AbandonSocket(slot, descriptor);
    const int on = 1;
    if (Sockets().set_option(descriptor, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) != 0) {
        // Some systems take the option only as a single character.
        const char on_character = '1';
        Sockets().set_option(descriptor, SOL_SOCKET, SO_BROADCAST, &on_character, 1);
    }
    RecordErrno();
    // The stored address is only a template; SocketSendTo copies it and overwrites the
    // destination.
    FillSlot(slot, descriptor, address, 1);
    MakeNonblocking(descriptor);
    return slot;
}

int32_t SocketClose(int32_t slot) {
    if (slot < 0 || slot >= kSocketSlotCount) {
        RecordError(EBADF);
        return 0;
    }
    SocketSlot closing;
    {
        std::lock_guard<std::mutex> hold(g_slot_lock);
        // Free and claimed slots are both rejected.
        if (g_slots[slot].descriptor < 0) {
            RecordError(EBADF);
            return 0;
        }
        closing = g_slots[slot];
        // The slot is freed under the lock before the close, so another thread may claim it at
        // once.
        g_slots[slot] = SocketSlot();
    }
    // A datagram socket is closed as well: the slot no longer names it, and it would stay open for nothing.
    const bool closed = CloseDescriptor(closing.descriptor, closing.is_datagram != 0);
    // A datagram slot reports 1 even when its close failed.
    return closing.is_datagram || closed ? 1 : 0;
}

int32_t SocketSend(int32_t slot, const BasicString& text) {
    SocketSlot target;
    if (!ReadSlot(slot, target)) {
        RecordError(EBADF);
        return -1;
    }
    // A datagram slot is refused without changing NetLastError.
    if (target.is_datagram) return -1;
    return SendAll(target.descriptor, text.c_str(), text.length(), nullptr);
}

int32_t SocketSendTo(int32_t slot, const BasicString& text, int32_t address, int32_t port) {
    SocketSlot target;
    if (!ReadSlot(slot, target)) {
        RecordError(EBADF);
        return -1;
    }
    if (!target.is_datagram) return SendAll(target.descriptor, text.c_str(), text.length(), nullptr);
    // Both zero is rejected, as is a port outside 0..65535; in both cases nothing is sent and no
    // error is recorded.
    if ((address == 0 && port == 0) || !IsValidPort(port)) return -1;
    sockaddr_in destination = target.address;
    destination.sin_addr.s_addr = htonl(static_cast<uint32_t>(address));
    destination.sin_port = htons(static_cast<uint16_t>(port));
    return SendAll(target.descriptor, text.c_str(), text.length(), &destination);
}

int32_t SocketReceive(int32_t slot, BasicString& text, int32_t n) {
    // For example, n = -5 gives 0, and n = 2000000 gives 1048576.
    const int32_t wanted = n < 0 ? 0 : (n > kLargestReceive ? kLargestReceive : n);
    text.Clear();
    text.Reserve(static_cast<uint32_t>(wanted), false);
    // The length is set to 0 before any receive, so every failure returns an empty text.
    text.SetLength(0);
    SocketSlot source;
    if (!ReadSlot(slot, source)) {
        RecordError(EBADF);
        return -1;
    }
    const ssize_t count = Sockets().receive_bytes(source.descriptor, text.data(), static_cast<size_t>(wanted), 0);
    RecordErrno();
    if (count < 0) {
        // A reset counts as a closed connection.
        if (errno == ECONNRESET) return 0;
        // Nothing has arrived yet on a non-blocking socket.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -2;
        return -1;
    }
    if (count == 0) return 0;
    text.data()[count] = 0;
    // UpdateLength takes the length from the terminated text, so an embedded zero byte shortens
    // the text while the result still counts every byte.
    text.UpdateLength();
    return static_cast<int32_t>(count);
}

void SetSocketBlocking(int32_t slot, int32_t flag) {
    SocketSlot target;
    if (!ReadSlot(slot, target)) return;
    // The flag is inverted: 1 (blocking) sets non-blocking I/O off.
    int nonblocking = flag != 0 ? 0 : 1;
    Sockets().set_nonblocking_io(target.descriptor, &nonblocking);
    RecordErrno();
}

NetAddress ResolveAddress(const BasicString& name, int32_t port) {
    NetAddress result;
    uint32_t address = 0;
    bool found = false;
    if (name.empty()) {
        BasicString list = LocalAddressList("\n");
        for (uint32_t i = 0; i < list.length(); ++i) {
            if (list.c_str()[i] == '\n') {
                // Keeps only the first local address in the newline-separated list.
                list.SetLength(static_cast<int32_t>(i));
                break;
            }
        }
        if (!list.empty()) found = Sockets().lookup_host(list.c_str(), &address);
        // With no usable local address, this falls back to loopback.
        if (!found) found = Sockets().lookup_host("127.0.0.1", &address);
    } else {
        found = Sockets().lookup_host(name.c_str(), &address);
    }
    if (!found) {
        // The resolver reports through its own variable; the nearest system error stands in for it.
        RecordError(EHOSTUNREACH);
        return result;
    }
    RecordError(0);
    result.address = address;
    result.port = htons(static_cast<uint16_t>(port));
    return result;
}

int32_t ResolveHost(const BasicString& host) {
    const NetAddress resolved = ResolveAddress(host, 0);
    if (resolved.address == 0) return -1;
    return static_cast<int32_t>(ntohl(resolved.address));
}

BasicString LocalAddresses() {
    // When no other NetInit is outstanding, the NetShutdown below is the final one and closes any
    // slot still in use.
    NetInit();
    BasicString list = LocalAddressList("|");
    // Drops the trailing "|".
    if (!list.empty()) list.SetLength(static_cast<int32_t>(list.length()) - 1);
    NetShutdown();
    return list;
}

BasicString AddressToText(int32_t address) {
    const uint32_t value = static_cast<uint32_t>(address);
    char dotted[16];
    snprintf(dotted, sizeof(dotted), "%d.%d.%d.%d", static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 255),
             static_cast<int>((value >> 8) & 255), static_cast<int>(value & 255));
    return BasicString(dotted);
}

BasicString SocketErrorText() {
    const int32_t error = NetLastError();
    char text[256];
    snprintf(text, sizeof(text), "%d %s", static_cast<int>(error), strerror(error));
    return BasicString(text);
}

int32_t NetLastError() { return g_last_error.load(std::memory_order_relaxed); }

int SocketDescriptor(int32_t slot) {
    SocketSlot copy;
    // Gives -1 for an out-of-range, free or claimed slot.
    return ReadSlot(slot, copy) ? copy.descriptor : -1;
}

void SetNetLastError(int32_t error) { RecordError(error); }
