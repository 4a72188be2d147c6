#!/usr/bin/env python3
"""A local HTTPS server for the QML helper's update check and rating tests.

Arguments: certificate, key, folder of served files, log file.
Prints its port on the first line, then serves until killed. GET /<name> answers with the file of
that name from the folder (404 when missing); GET /slow/<seconds>/<name> waits first. POST
.../status/<n> answers with that status, POST /<name> with the file of that name when there is one,
else with "thanks". Every request is appended to the log as one JSON line: method, path, query,
headers and the raw body."""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CERT, KEY, FOLDER, LOG = sys.argv[1:5]
LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def record(self, body=b""):
        path, _, query = self.path.partition("?")
        with LOCK, open(LOG, "a") as log:
            log.write(json.dumps({"method": self.command, "path": path, "query": query,
                                  "body": body.decode("utf-8", "replace"),
                                  "type": self.headers.get("Content-Type", ""),
                                  "headers": dict(self.headers.items())}) + "\n")
        return path

    def reply(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        parts = self.record(self.rfile.read(int(self.headers.get("Content-Length", "0")))).split("/")
        if len(parts) > 2 and parts[-2] == "status":
            self.reply(int(parts[-1]))
            return
        path = os.path.join(FOLDER, os.path.basename(parts[-1]))
        if parts[-1] and os.path.isfile(path):
            with open(path, "rb") as f:
                self.reply(200, f.read())
        else:
            self.reply(200, b"thanks")

    def do_GET(self):
        parts = self.record().split("/")
        if len(parts) > 3 and parts[1] == "slow":
            time.sleep(float(parts[2]))
            parts = parts[2:]
        name = os.path.basename(parts[-1])
        path = os.path.join(FOLDER, name)
        if name and os.path.isfile(path):
            with open(path, "rb") as f:
                self.reply(200, f.read())
        else:
            self.reply(404)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()
