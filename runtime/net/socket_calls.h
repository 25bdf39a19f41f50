// The operating system's socket services, behind one replaceable table.
//
// The numbered sockets, web requests and the session thread reach the system only through these entries, so
// tests can make a call fail, hand out pretend descriptors or cut a send short without a real network.
#pragma once

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

struct SocketCalls {
    int (*open_socket)(int domain, int type, int protocol);                          // socket()
    int (*bind_socket)(int fd, const sockaddr* address, socklen_t size);             // bind()
    int (*listen_socket)(int fd, int backlog);                                       // listen()
    int (*accept_socket)(int fd, sockaddr* address, socklen_t* size);                // accept()
    int (*connect_socket)(int fd, const sockaddr* address, socklen_t size);          // connect()
    ssize_t (*send_bytes)(int fd, const void* bytes, size_t count, int flags);       // send()
    ssize_t (*send_bytes_to)(int fd, const void* bytes, size_t count, int flags, const sockaddr* to,
                             socklen_t size);                                        // sendto()
    ssize_t (*receive_bytes)(int fd, void* into, size_t count, int flags);           // recv()
    int (*shutdown_socket)(int fd, int how);                                         // shutdown()
    int (*close_socket)(int fd);                                                     // close()
    int (*set_option)(int fd, int level, int name, const void* value, socklen_t size);  // setsockopt()
    int (*set_nonblocking_io)(int fd, int* flag);                                    // ioctl(fd, FIONBIO, flag)
    int (*wait_for_events)(pollfd* fds, nfds_t count, int timeout_ms);               // poll()
    // The first IPv4 address of a host name, in network order (gethostbyname); false when there is none.
    bool (*lookup_host)(const char* name, uint32_t* address);
    int (*host_name)(char* name, size_t size);                                       // gethostname()
    int (*lookup_addresses)(const char* node, const char* service, const addrinfo* hints,
                            addrinfo** result);                                   // getaddrinfo()
    void (*free_addresses)(addrinfo* list);                                          // freeaddrinfo()
};

// The table in use; tests may replace entries and put the defaults back with ResetSocketCalls.
SocketCalls& Sockets();
void ResetSocketCalls();
