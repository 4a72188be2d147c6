#!/usr/bin/env python3
"""A local HTTP server with one fault per path, for the downloader tests.

Prints its port on the first line of standard output, then serves until killed.
Every request is appended to the log file given as the first argument."""
import hashlib
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BODY = bytes((i * 7 + 3) % 251 for i in range(200_000))
LOG = sys.argv[1] if len(sys.argv) > 1 else None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if LOG:
            with open(LOG, "a") as log:
                log.write("%s %s\n" % (self.command, self.path))

    def send_body(self, body, length=True):
        self.send_response(200)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def handle_any(self):
        path = self.path.split("?")[0]
        if path in ("/file.bin", "/dir/file.bin"):
            self.send_body(BODY)
        elif path == "/nolength.bin":
            self.send_body(BODY, length=False)
        elif path == "/empty.bin":
            self.send_body(b"")
        elif path in ("/404", "/405", "/412", "/500"):
            self.send_response(int(path[1:]))
            self.send_header("Content-Length", "5")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(b"error")
        elif path == "/truncated.bin":
            self.send_response(200)
            self.send_header("Content-Length", str(len(BODY)))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(BODY[: len(BODY) // 2])
                self.wfile.flush()
            self.close_connection = True
        elif path == "/stall.bin":
            self.send_response(200)
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(BODY[:1000])
                self.wfile.flush()
                time.sleep(20)
        elif path == "/loop":
            self.send_response(302)
            self.send_header("Location", "/loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/moved.bin":
            self.send_response(302)
            self.send_header("Location", "/file.bin")
            self.send_header("Content-Length", "7")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(b"garbage")
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

    do_GET = handle_any
    do_HEAD = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that hang up early are part of the tests


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    print(hashlib.md5(BODY).hexdigest(), flush=True)
    server.serve_forever()
