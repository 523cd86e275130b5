#!/usr/bin/env python3
"""A throwaway RFC 3161 time-stamp authority on 127.0.0.1 for the signing test.

    signing_tsa.py <openssl ts config> <port file>

Answers every POST (a time-stamp query) with `openssl ts -reply` under the
given configuration, and writes the port it listens on to <port file> once
it is ready. Runs until it is killed.
"""
import http.server
import os
import subprocess
import sys

config, port_file = sys.argv[1], sys.argv[2]


class Authority(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        reply = subprocess.run(
            ["openssl", "ts", "-reply", "-config", config,
             "-queryfile", "/dev/stdin", "-out", "/dev/stdout"],
            input=query, capture_output=True)
        self.send_response(200 if reply.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Authority)
with open(port_file + ".new", "w") as out:
    out.write("%d\n" % server.server_address[1])
# Renamed into place so the waiting script never reads half a number.
os.rename(port_file + ".new", port_file)
server.serve_forever()
