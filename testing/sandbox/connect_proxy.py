#!/usr/bin/env python3
"""A loopback HTTP proxy for tests that serves CONNECT only, with a log of every request.

Usage:
  connect_proxy.py --bind ADDR --port N --log REQUESTS.jsonl --ready-file FILE
                   [--lifetime SECONDS]

Each request line is logged as it arrives, {"method": "CONNECT", "target": "host:443"};
a CONNECT gets "200 Connection established" and its bytes are relayed both ways to the target,
whose name is resolved as this machine resolves it (in the sandbox: its private hosts file).
Anything but CONNECT gets 405. Once it listens it writes the port to FILE (whole, then renamed).
"""

import argparse
import json
import os
import socket
import threading
import time


def relay(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def handle(client, log, lock):
    with client:
        head = b""
        while b"\r\n\r\n" not in head:
            data = client.recv(4096)
            if not data or len(head) > 65536:
                return
            head += data
        line = head.split(b"\r\n", 1)[0].decode("latin-1")
        method, _, rest = line.partition(" ")
        target = rest.rpartition(" ")[0]
        with lock:
            log.write(json.dumps({"method": method, "target": target}) + "\n")
            log.flush()
        if method != "CONNECT":
            client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = target.rpartition(":")
        try:
            upstream = socket.create_connection((host.strip("[]"), int(port)), timeout=10)
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        upstream.settimeout(None)
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        back = threading.Thread(target=relay, args=(upstream, client), daemon=True)
        back.start()
        relay(client, upstream)
        back.join()
        upstream.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.bind, args.port))
    listener.listen(16)
    listener.settimeout(0.2)
    log = open(args.log, "a", encoding="utf-8")
    lock = threading.Lock()
    partial = args.ready_file + ".partial"
    with open(partial, "w") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.replace(partial, args.ready_file)
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=handle, args=(client, log, lock), daemon=True).start()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
