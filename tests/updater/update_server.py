#!/usr/bin/env python3
"""A small update server for the tests: serves the files under ROOT on
127.0.0.1 (a free port, printed as the first line of stdout) and ends by
itself after --lifetime seconds.

A file's answer can be spoiled by a file beside it named <file>.mode:
  no-length   the body is sent without a Content-Length (then the connection closes)
  short       the full length is announced, half the body is sent, the connection closes
  stall       the full length is announced, half the body is sent, then nothing more
  stall-head  the request is read and never answered
  slow        the body is sent in pieces of 1000 bytes, 50 ms apart
  huge-length 100,000,000,000 bytes are announced, then the body trickles as below
  trickle     the full length is announced, the body is sent one byte a second
Each request is logged to ROOT/requests.log as "method<TAB>path<TAB>agent<TAB>accept".
"""
import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse


def make_handler(root, lifetime):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(os.path.join(root, "requests.log"), "a") as log:
                log.write("%s\t%s\t%s\t%s\n" % (self.command, self.path,
                                                self.headers.get("User-Agent", ""),
                                                self.headers.get("Accept", "")))
            path = os.path.normpath(os.path.join(root, urllib.parse.unquote(self.path.lstrip("/").split("?")[0])))
            if not path.startswith(root) or not os.path.isfile(path):
                self.send_error(404)
                return
            mode = ""
            if os.path.isfile(path + ".mode"):
                with open(path + ".mode") as f:
                    mode = f.read().strip()
            with open(path, "rb") as f:
                body = f.read()
            if mode == "stall-head":
                time.sleep(lifetime)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode == "huge-length":
                self.send_header("Content-Length", "100000000000")
            elif mode != "no-length":
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if mode in ("short", "stall"):
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                if mode == "stall":
                    time.sleep(lifetime)
                return
            if mode in ("trickle", "huge-length"):
                # Bounded like the server: at most --lifetime seconds.
                deadline = time.monotonic() + lifetime
                for at in range(len(body)):
                    if time.monotonic() > deadline:
                        return
                    try:
                        self.wfile.write(body[at:at + 1])
                        self.wfile.flush()
                    except OSError:
                        return
                    time.sleep(1)
                return
            if mode == "slow":
                for at in range(0, len(body), 1000):
                    self.wfile.write(body[at:at + 1000])
                    self.wfile.flush()
                    time.sleep(0.05)
                return
            self.wfile.write(body)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()
    root = os.path.realpath(args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(root, args.lifetime))
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
