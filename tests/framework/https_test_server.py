#!/usr/bin/env python3
"""A local HTTPS server for the usage-event and downloader tests.

Arguments: certificate, key, log file, and the address that /to-http redirects to.
Prints its port on the first line of standard output, then serves until killed.
Every POST is appended to the log as one JSON line with its path, query and the records it
carried (the body, gunzipped when it says so). A path "/slow/<seconds>/..." answers a POST only
after that many seconds."""
import gzip
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERT, KEY, LOG = sys.argv[1:4]
REDIRECT = sys.argv[4] if len(sys.argv) > 4 else ""
BODY = bytes((i * 7 + 3) % 251 for i in range(50_000))
LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.headers.get("Content-Encoding") == "gzip":
            body = gzip.decompress(body)
        path, _, query = self.path.partition("?")
        parts = path.split("/")
        if len(parts) > 2 and parts[1] == "slow":
            time.sleep(float(parts[2]))
        with LOCK, open(LOG, "a") as log:
            log.write(json.dumps({"path": path, "query": query, "records": json.loads(body)}) + "\n")
        self.reply(200, b"{}")

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/file.bin":
            self.reply(200, BODY)
        elif path == "/to-http":
            self.reply(302, headers=[("Location", REDIRECT)])
        else:
            self.reply(404)

    do_HEAD = do_GET


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that hang up are part of the tests


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
