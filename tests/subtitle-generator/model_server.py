#!/usr/bin/env python3
"""A local HTTPS server of speech-model files, one behaviour per first path segment:
/<mode>/whisper.cpp/resolve/main/<file>.

Arguments: certificate, key, the model file to serve. Prints its port on the first line of
standard output, then serves until killed."""
import ssl
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERT, KEY, MODEL = sys.argv[1:4]
BODY = open(MODEL, "rb").read()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def head(self, status, length=None, close=False):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def do_GET(self):
        parts = self.path.split("/")
        mode = parts[1] if len(parts) > 1 else ""
        if not self.path.endswith("/whisper.cpp/resolve/main/" + parts[-1]) or mode == "missing":
            self.head(404, 9)
            self.wfile.write(b"not found")
        elif mode == "ok":
            self.head(200, len(BODY))
            self.wfile.write(BODY)
        elif mode == "nolength":
            # In pieces with pauses, so that the client reports progress more than once.
            self.head(200, close=True)
            for at in range(0, len(BODY), 65536):
                self.wfile.write(BODY[at:at + 65536])
                self.wfile.flush()
                time.sleep(0.01)
        elif mode == "truncated":
            self.head(200, len(BODY), close=True)
            self.wfile.write(BODY[: len(BODY) // 2])
        elif mode == "html":
            page = b"<!DOCTYPE html><html><body>Sign in to continue</body></html>"
            self.head(200, len(page))
            self.wfile.write(page)
        elif mode == "stall":
            self.head(200, len(BODY))
            self.wfile.write(BODY[:1000])
            self.wfile.flush()
            time.sleep(30)
        elif mode == "slow":
            self.head(200, len(BODY))
            for at in range(0, len(BODY), 16384):
                self.wfile.write(BODY[at:at + 16384])
                self.wfile.flush()
                time.sleep(0.05)
        else:
            self.head(404, 0)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(CERT, KEY)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except (BrokenPipeError, ConnectionResetError):
    pass
