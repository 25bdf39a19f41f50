// The default socket services: the system calls themselves.
#include "net/socket_calls.h"

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace {

int DefaultAccept(int fd, sockaddr* address, socklen_t* size) { return accept(fd, address, size); }
int DefaultConnect(int fd, const sockaddr* address, socklen_t size) { return connect(fd, address, size); }
int DefaultClose(int fd) { return close(fd); }
// ioctl takes variable arguments, so a wrapper gives it the table's fixed signature; a nonzero
// *flag makes fd non-blocking.
int DefaultNonblocking(int fd, int* flag) { return ioctl(fd, FIONBIO, flag); }

// gethostbyname answers into one static record; the lock keeps two threads from reading it at once.
bool DefaultLookupHost(const char* name, uint32_t* address) {
    static std::mutex lookup_lock;
    std::lock_guard<std::mutex> hold(lookup_lock);
    const hostent* entry = gethostbyname(name);
    // Only a 4-byte IPv4 address is accepted; other families count as no address.
    if (entry == nullptr || entry->h_addrtype != AF_INET || entry->h_length != 4 || entry->h_addr_list[0] == nullptr)
        return false;
    // The address is copied while the lock is still held and stays in network order.
    memcpy(address, entry->h_addr_list[0], 4);
    return true;
}

// The entries are listed in the same order as the fields of SocketCalls, since aggregate
// initialisation fills them by position.
const SocketCalls kDefaultSocketCalls = {
    socket, bind, listen, DefaultAccept, DefaultConnect, send, sendto, recv, shutdown, DefaultClose, setsockopt,
    DefaultNonblocking, poll, DefaultLookupHost, gethostname, getaddrinfo, freeaddrinfo,
};

SocketCalls g_socket_calls = kDefaultSocketCalls;

}  // namespace

SocketCalls& Sockets() { return g_socket_calls; }

// Every entry goes back to the system call at once, including ones a test did not replace.
void ResetSocketCalls() { g_socket_calls = kDefaultSocketCalls; }
