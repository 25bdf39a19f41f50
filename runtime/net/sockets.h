// Numbered sockets: TCP listening, accepting and connecting, UDP datagrams with broadcast on.
//
// Programs see a socket as the index of a slot in one process-wide table of 1024. Every socket the runtime
// makes is non-blocking, so receiving never waits; sending loops until every byte is out. Web requests and
// game sessions are built on the same commands. Call NetInit before making sockets; the final NetShutdown
// (the runtime's own shutdown makes one) closes whatever is still open.
//
// Addresses passed as integers have the first octet in the most significant byte: 127.0.0.1 is 0x7F000001.
// Failures are results (-1, or 0 / -2 when receiving) with the system's error number in NetLastError.
#pragma once

#include <cstdint>

#include "text/basic_string.h"

constexpr int32_t kSocketSlotCount = 1024;

// An IPv4 address and port, both in network byte order. All zero means no address.
struct NetAddress {
    uint32_t address = 0;
    uint16_t port = 0;
};

// Counts one more user of the network. Always 1.
int32_t NetInit();
// Counts one user less; when the count reaches 0 (or was already there) every slot still in use is closed.
void NetShutdown();
// The number of NetInit calls not yet matched by NetShutdown.
int32_t NetUserCount();

// A TCP socket listening on every local address at port (backlog 10): its slot, or -1.
int32_t TcpListen(int32_t port);
// The next pending connection of a listening slot as a new slot, with the peer's address; -1 when none is
// pending (error EAGAIN) or the slot is a datagram slot (error 0).
int32_t TcpAccept(int32_t listening_slot, int32_t& peer_address);
// Connects to host at port, blocking until the connection is made or refused: the slot, or -1.
int32_t TcpConnect(const BasicString& host, int32_t port);
// A UDP socket (bound to port unless it is 0) with broadcast enabled: its slot, or -1.
int32_t UdpOpen(int32_t port);
// Frees a slot and closes its socket (a TCP socket is shut down both ways first). 1, or 0 when the close
// failed or the slot was not in use.
int32_t SocketClose(int32_t slot);

// Sends all of text's bytes on a TCP slot: the count sent, or -1 (also for a datagram slot, which needs an
// address).
int32_t SocketSend(int32_t slot, const BasicString& text);
// Sends text's bytes in one datagram to address:port on a datagram slot (address and port both 0 give -1,
// nothing sent); on a TCP slot the address is ignored and this is SocketSend.
int32_t SocketSendTo(int32_t slot, const BasicString& text, int32_t address, int32_t port);
// Receives at most n bytes (n is held to 0..1 MiB) into text: the count received; 0 when the peer closed or
// reset the connection; -2 when nothing has arrived; -1 on other errors. The text ends at the first zero byte
// received, while the result counts every byte.
int32_t SocketReceive(int32_t slot, BasicString& text, int32_t n);
// Flag 1: blocking; 0: non-blocking. A free slot is left alone.
void SetSocketBlocking(int32_t slot, int32_t flag);

// The address of a host name as an integer, or -1 when it does not resolve. "" is this machine.
int32_t ResolveHost(const BasicString& host);
// Resolves a host name ("" is this machine's first non-loopback address, else 127.0.0.1) and puts port in;
// all zero when the name does not resolve.
NetAddress ResolveAddress(const BasicString& name, int32_t port);
// The machine's IPv4 addresses other than 127.x.x.x, dotted, joined with "|"; "" when there are none.
BasicString LocalAddresses();
// "a.b.c.d", most significant octet first.
BasicString AddressToText(int32_t address);
// "<NetLastError> <the system's text for it>".
BasicString SocketErrorText();
// The system error number recorded by the last socket operation, successful or not.
int32_t NetLastError();

// For the layers above: the system descriptor of a slot in use, or -1.
int SocketDescriptor(int32_t slot);
// For the layers above: records a reason of their own as the last error.
void SetNetLastError(int32_t error);
