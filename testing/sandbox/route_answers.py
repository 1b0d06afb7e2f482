"""The answers of a world's HTTP routes (testing/sandbox/world.py), with a log of every
request.

Routes map a path (without its query) to an answer; "*" answers every other path, and a path
with no route gets 404:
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

The log gets one JSON object per request, appended and flushed as it arrives:
  {"method": "GET", "path": "/list?rNum=42", "headers": [["Host", "..."], ...],
   "body_length": 0}
body_length counts the request body's bytes (from Content-Length, or the chunked body).
"""

import json
import time
from http.server import BaseHTTPRequestHandler


class Handler(BaseHTTPRequestHandler):
    """Answers the requests of one connection from its server's `routes`, each written to its
    `log` under its `log_lock` first."""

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
