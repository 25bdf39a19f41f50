#!/usr/bin/env python3
"""Network peers for the network tests, on 127.0.0.1 only. Each mode prints "port N" once it listens.

  http DIR                          a plain HTTP server (http.server) serving DIR
  raw RESPONSE REQUEST_OUT PIECE    answers each connection with the bytes of file RESPONSE, in pieces of PIECE
                                    bytes (0: all at once), after saving the request's bytes to REQUEST_OUT
  silent                            reads each request and never answers nor closes
  session-text PORT OUT             joins a session host at PORT speaking the wire format by hand: announces a
                                    player, sends the 13 bytes of the text "hello" to player 101, then saves in
                                    OUT (hex, one message per line) what the host sends it within 3 seconds
"""
import http.server
import os
import socket
import struct
import sys
import time


def listen():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print("port", server.getsockname()[1], flush=True)
    return server


def read_request(connection):
    request = b""
    connection.settimeout(10)
    while b"\r\n\r\n" not in request and len(request) < 4096:
        chunk = connection.recv(4096)
        if not chunk:
            break
        request += chunk
    return request


def raw(response_path, request_out, piece):
    server = listen()
    with open(response_path, "rb") as f:
        response = f.read()
    while True:
        connection, _ = server.accept()
        request = read_request(connection)
        with open(request_out, "wb") as f:
            f.write(request)
        if piece <= 0:
            connection.sendall(response)
        else:
            for start in range(0, len(response), piece):
                connection.sendall(response[start:start + piece])
                time.sleep(0.002)
        connection.close()


def silent():
    server = listen()
    held = []
    while True:
        connection, _ = server.accept()
        read_request(connection)
        held.append(connection)


def message(kind, target, sender, payload=b""):
    return struct.pack("<BHHH", kind, len(payload), target, sender) + payload + b"\0"


def read_messages(connection, seconds):
    connection.settimeout(0.2)
    data = b""
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            chunk = connection.recv(4096)
        except socket.timeout:
            continue
        if not chunk:
            break
        data += chunk
    messages = []
    while len(data) >= 8:
        length = struct.unpack("<H", data[1:3])[0]
        messages.append(data[:length + 8])
        data = data[length + 8:]
    return messages


def session_text(port, out):
    connection = socket.create_connection(("127.0.0.1", port), timeout=5)
    record = struct.pack("<iHBB", -1, 0xFFFE, 0, 0) + b"py".ljust(128, b"\0") + bytes(12)
    connection.sendall(message(1, 0, 0, record))
    connection.settimeout(5)
    answer = b""
    while len(answer) < 8:
        answer += connection.recv(8 - len(answer))
    my_id = struct.unpack("<H", answer[3:5])[0]
    text = message(3, 101, my_id, b"hello")
    assert len(text) == 13
    connection.sendall(text)
    lines = [answer.hex()] + [m.hex() for m in read_messages(connection, 3)]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    connection.close()


def main():
    mode = sys.argv[1]
    if mode == "http":
        os.chdir(sys.argv[2])
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
        print("port", server.server_address[1], flush=True)
        server.serve_forever()
    elif mode == "raw":
        raw(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif mode == "silent":
        silent()
    elif mode == "session-text":
        print("port 0", flush=True)
        session_text(int(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    main()
