// Web downloads: one plain HTTP/1.0 GET, its body saved to a file or returned as a text.
//
// The request is exactly "GET <path> HTTP/1.0\r\nHost:<host>\r\nAccept: */*\r\nUser-Agent: Korvane\r\n\r\n":
// no blank after "Host:", never a port on the Host line, the path sent as given (it should begin with '/').
// There are no redirects, no status check and no chunked decoding: the body is everything after the first
// empty line of the response ("\r\n\r\n" or "\n\n") until the server closes the connection. An HTTP error
// page is saved like any other body.
//
// Both commands block the calling thread until the server closes. A server that goes silent for the web
// time-out (30 seconds unless SetWebRequestTimeout says otherwise) ends the request as a failure, so a server
// that never closes cannot hold a program forever. Host and path together may have at most 965 bytes; longer
// requests are refused before any traffic (NetLastError then says "File name too long").
#pragma once

#include <cstdint>

#include "text/basic_string.h"

constexpr int32_t kLongestWebHostAndPath = 965;
constexpr int32_t kDefaultWebTimeoutMs = 30000;

// Saves the body to file (opened through the file layer; "" reads and discards it; a "mem://" name is refused).
// Port 0 means 80. 1 when the server closed the connection normally, 0 on any failure; what was already
// written of the body stays in the file. A file that cannot be created prints "can't write to file: <name>"
// and gives 0 without any traffic.
int32_t WebGetToFile(const BasicString& host, const BasicString& path, int32_t port, const BasicString& file);

// The body as a text of at most n bytes. The body arrives in pieces (the rest of the block that ended the
// header, then each received block of up to 1023 bytes); a piece is kept only when it fits whole in the room
// still left (n + 1 at first), so a piece that does not fit is dropped and later smaller ones are still kept.
// The text ends at the first zero byte of the body. "" on failure before the body.
BasicString WebGetToText(const BasicString& host, const BasicString& path, int32_t port, int32_t n);

// How long a web request may wait for the server without receiving anything: milliseconds, 0 for no limit.
void SetWebRequestTimeout(int32_t milliseconds);
