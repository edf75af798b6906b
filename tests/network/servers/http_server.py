#!/usr/bin/python3
"""Loopback HTTP(S) server for the network tests.

Prints "PORT <n>" once listening on 127.0.0.1 (port chosen by the system),
then serves until killed:
  /echo            any method: JSON with method, path, headers and body;
                   reply header X-Reply: pong
  /status/N        status N with the body "status N"
  /redirect/N      302 chain down to /redirect/0, which answers "landed"
  /loop            302 to itself
  /to?url=U        302 to U
  /big/N           N bytes of 'x' (?chunked=1: chunked, no length)
  /stall           headers, 5 bytes of body, then silence
  /hits?path=P     how many requests P has had
  /control?cut=R   the next request of /files/R sends half the file, then
                   drops the connection
  /log             JSON list of [path, Range header] of every /files request
  /files/R         the file R under --root (GET and HEAD, single byte ranges)
"""
import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

hits = {}
cuts = set()
file_log = []
lock = threading.Lock()
root = None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body=b"", headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path
        with lock:
            hits[path] = hits.get(path, 0) + 1
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""

        if path == "/echo":
            out = {
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("latin-1"),
            }
            self.reply(200, json.dumps(out).encode(), [("Content-Type", "application/json"), ("X-Reply", "pong")])
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.reply(code, ("status %d" % code).encode())
        elif path.startswith("/redirect/"):
            n = int(path[len("/redirect/"):])
            if n <= 0:
                self.reply(200, b"landed")
            else:
                self.reply(302, b"", [("Location", "/redirect/%d" % (n - 1))])
        elif path == "/loop":
            self.reply(302, b"", [("Location", "/loop")])
        elif path == "/to":
            self.reply(302, b"", [("Location", query["url"][0])])
        elif path.startswith("/big/"):
            n = int(path[len("/big/"):])
            chunked = query.get("chunked", ["0"])[0] == "1"
            self.send_response(200)
            if chunked:
                self.send_header("Transfer-Encoding", "chunked")
            else:
                self.send_header("Content-Length", str(n))
            self.end_headers()
            block = b"x" * 65536
            sent = 0
            try:
                while sent < n:
                    part = block[: min(len(block), n - sent)]
                    if chunked:
                        self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
                    else:
                        self.wfile.write(part)
                    sent += len(part)
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"hello")
            self.wfile.flush()
            time.sleep(30)
        elif path == "/hits":
            with lock:
                n = hits.get(query["path"][0], 0)
            self.reply(200, str(n).encode())
        elif path == "/control":
            with lock:
                for r in query.get("cut", []):
                    cuts.add(r)
            self.reply(200, b"ok")
        elif path == "/log":
            with lock:
                data = json.dumps(file_log).encode()
            self.reply(200, data)
        elif path.startswith("/files/"):
            self.serve_file(urllib.parse.unquote(path[len("/files/"):]))
        else:
            self.reply(404, b"not found")

    def serve_file(self, rel):
        rng = self.headers.get("Range")
        with lock:
            file_log.append([rel, rng])
            cut = rel in cuts and self.command == "GET"
            if cut:
                cuts.discard(rel)
        full = os.path.realpath(os.path.join(root, rel))
        if not full.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(full):
            self.reply(404, b"no such file")
            return
        with open(full, "rb") as f:
            data = f.read()
        start = 0
        code = 200
        headers = [("Accept-Ranges", "bytes")]
        if rng and rng.startswith("bytes="):
            first, _, last = rng[len("bytes="):].partition("-")
            start = int(first or "0")
            end = int(last) if last else len(data) - 1
            if start >= len(data) and len(data) > 0:
                self.reply(416, b"", [("Content-Range", "bytes */%d" % len(data))])
                return
            end = min(end, len(data) - 1)
            code = 206
            headers.append(("Content-Range", "bytes %d-%d/%d" % (start, end, len(data))))
            data = data[start : end + 1]
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if cut:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(data)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


def main():
    global root
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--root", default=os.getcwd())
    args = parser.parse_args()
    root = args.root
    ThreadingHTTPServer.request_queue_size = 256  # batches connect many at once
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
