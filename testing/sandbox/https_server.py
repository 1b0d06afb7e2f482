#!/usr/bin/env python3
"""A loopback HTTP or HTTPS server for tests, with canned answers and a log of every request;
its Handler also answers the HTTP routes of testing/sandbox/world.py.

Usage:
  https_server.py --routes ROUTES.json --log REQUESTS.jsonl [--port N] [--bind ADDR]
                  [--cert CERT.pem --key KEY.pem] [--ready-file FILE] [--lifetime SECONDS]
                  [--mode serve|stall|full-backlog]

--port 0 (the default) picks a free port. With --cert and --key the server speaks TLS. Once it
listens, it prints one line "READY <port>" to stdout and, with --ready-file, writes the
port number to FILE (written whole, then renamed into place, so a reader never sees half).
It exits by itself after --lifetime seconds (default 120), or on SIGTERM/SIGINT.

ROUTES.json maps a path (without its query) to an answer; "*" answers every other path,
and a path with no route gets 404:
  {
    "/list": {"status": 200, "body": "inline text"},
    "/big":  {"status": 200, "body_file": "/tmp/big.bin",
              "chunked": true, "chunk_size": 65536, "chunk_delay": 0.005},
    "/moved": {"status": 301, "headers": {"Location": "http://127.0.0.1:1/x"}},
    "*": {"status": 404, "body": "not here"}
  }
"body" is sent as UTF-8, "body_file" as the file's bytes. Without "chunked" the body goes out
with a Content-Length; with it, in Transfer-Encoding: chunked pieces of chunk_size bytes with
chunk_delay seconds between them. "headers" are added to the answer as given.
"cut_after": N sends the headers for the whole body but only its first N bytes, then closes the
connection: an answer that breaks off.
"delay": SECONDS waits that long before answering.
"endless_headers": true sends a status line and then header lines without end: headers that
never finish; with "header_pause": SECONDS, one 1000-byte line at a time, that long apart.
"close_delimited": true sends the body with neither a length nor chunks and closes the
connection after it.
"endless": true sends a chunked body of "body" (or "x" lines) again and again until the client
goes: an answer without end.

--mode stall accepts connections and never reads or writes on them: a host that takes the
connection and never answers (over TLS, a handshake that never completes). --mode full-backlog
listens with a full queue and never accepts, so the kernel drops new SYNs: a host whose
connection attempts vanish. Neither mode logs requests, as none arrive.

Wine facts measured against these (Wine 8.0): WinINet's connect, send and receive timeouts,
set to 1 s, end neither a TLS handshake with a stalling host nor a connection whose SYNs are
dropped (both still blocked 4.5 s later, and InternetCloseHandle from another thread does not
free them); and closing the request of an endless chunked body never returns, as WinINet reads
the rest of the body first to keep the connection.

REQUESTS.jsonl gets one JSON object per request, appended and flushed as it arrives:
  {"method": "GET", "path": "/list?rNum=42", "headers": [["Host", "..."], ...],
   "body_length": 0}
body_length counts the request body's bytes (from Content-Length, or the chunked body).
"""

import argparse
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that drops the connection or refuses the certificate is part of the tests.
        pass


def load_routes(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "HostwickTestServer/1"

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def read_request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            total = 0
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return total
                total += len(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return len(self.rfile.read(length)) if length > 0 else 0

    def record(self, body_length):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body_length": body_length,
        }
        with self.server.log_lock:
            self.server.log.write(json.dumps(entry) + "\n")
            self.server.log.flush()

    def answer(self):
        self.record(self.read_request_body())
        path = self.path.split("?", 1)[0]
        routes = self.server.routes
        route = routes.get(path) or routes.get("*") or {"status": 404, "body": "no route\n"}
        if route.get("delay"):
            time.sleep(float(route["delay"]))
        if route.get("endless_headers"):
            self.close_connection = True
            try:
                self.wfile.write(b"HTTP/1.1 200 OK\r\n")
                line = b"X-Filler: " + b"h" * 988 + b"\r\n"
                pause = float(route.get("header_pause", 0))
                while True:
                    self.wfile.write(line if pause else line * 64)
                    self.wfile.flush()
                    if pause:
                        time.sleep(pause)
            except OSError:
                return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = route.get("body", "").encode("utf-8")
        self.send_response(int(route.get("status", 200)))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        chunked = bool(route.get("chunked")) or bool(route.get("endless"))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        elif route.get("close_delimited"):
            self.close_connection = True
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if "cut_after" in route:
            self.close_connection = True
            cut = int(route["cut_after"])
            if chunked:
                self.wfile.write(b"%x\r\n%s" % (len(body), body[:cut]))
            else:
                self.wfile.write(body[:cut])
            self.wfile.flush()
            return
        if route.get("endless"):
            piece = body or b"0.0.0.0 endless.example\r\n" * 2000
            try:
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.flush()
            except OSError:
                return
        if not chunked:
            self.wfile.write(body)
            return
        size = max(1, int(route.get("chunk_size", 65536)))
        delay = float(route.get("chunk_delay", 0))
        for start in range(0, len(body), size):
            piece = body[start:start + size]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.flush()
            if delay:
                time.sleep(delay)
        self.wfile.write(b"0\r\n\r\n")

    do_GET = do_POST = do_PUT = do_HEAD = do_DELETE = do_OPTIONS = answer


def hold_connections(args):
    """--mode stall and full-backlog: a listener that never answers."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.bind, args.port))
    held = []
    if args.mode == "full-backlog":
        listener.listen(0)
        # Two connections of its own fill the queue of a listener that never accepts; the
        # kernel then drops every SYN that follows.
        for _ in range(2):
            filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            filler.setblocking(False)
            try:
                filler.connect(listener.getsockname())
            except BlockingIOError:
                pass
            held.append(filler)
    else:
        listener.listen(64)
    announce(args, listener.getsockname()[1])
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    deadline = time.monotonic() + args.lifetime
    listener.settimeout(0.05)
    while not stop.is_set() and time.monotonic() < deadline:
        if args.mode == "full-backlog":
            stop.wait(0.05)
            continue
        try:
            connection, _ = listener.accept()
            held.append(connection)
        except socket.timeout:
            pass
    for connection in held:
        connection.close()
    listener.close()
    return 0


def announce(args, port):
    if args.ready_file:
        partial = args.ready_file + ".partial"
        with open(partial, "w") as f:
            f.write("%d\n" % port)
        os.replace(partial, args.ready_file)
    print("READY %d" % port, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--ready-file")
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--mode", choices=["serve", "stall", "full-backlog"], default="serve")
    args = parser.parse_args()
    if args.mode != "serve":
        return hold_connections(args)

    server = Server((args.bind, args.port), Handler)
    server.routes = load_routes(args.routes)
    server.log = open(args.log, "a", encoding="utf-8")
    server.log_lock = threading.Lock()
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake happens on the first read, in the request's own thread, so a client
        # that stalls or rejects the certificate never holds up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    timer = threading.Timer(args.lifetime, stop)
    timer.daemon = True
    timer.start()

    announce(args, server.server_address[1])
    server.serve_forever()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
