#!/usr/bin/env python3
"""Serves the bundled demo site on loopback: the redirect pages, the portal and the demo game.

Usage: demo/serve.py [--port 18631] [--log FILE] [--agents FILE]
With --port 0 the system picks a free port; the line on standard error names the one in use.
A port that is taken ends it with one line on standard error and exit status 1.
With --log, every request is appended to FILE as one line "METHOD PATH", so tests can see what
the program fetched; with --agents, to that FILE as "PATH USER-AGENT", so they can see who did.
The game's reports (/game/report?...) are answered with 204 No Content. Pages are served with a one-hour cache lifetime, as a real portal's
static files are, so that clearing the browser cache makes a visible difference.
"""
import argparse
import functools
import http.server
import os
import sys
import threading


class DemoHandler(http.server.SimpleHTTPRequestHandler):
    log_path = None
    agents_path = None
    log_lock = threading.Lock()
    # The pages, styles and scripts hold Chinese text: say how it is encoded.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".html": "text/html; charset=utf-8",
        ".css": "text/css; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".svg": "image/svg+xml",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "max-age=3600")
        if self.path.startswith("/cache/"):
            self.send_header("Set-Cookie", "korvalin_login=player1; Max-Age=86400; Path=/")
        super().end_headers()

    def do_GET(self):
        if self.path.startswith("/game/report?"):
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()

    def log_request(self, code="-", size="-"):
        with self.log_lock:
            if self.log_path:
                with open(self.log_path, "a", encoding="utf-8") as log:
                    log.write(f"{self.command} {self.path}\n")
            if self.agents_path:
                agent = " ".join(self.headers.get("User-Agent", "").split())
                with open(self.agents_path, "a", encoding="utf-8") as log:
                    log.write(f"{self.path} {agent}\n")

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=18631)
    parser.add_argument("--log")
    parser.add_argument("--agents")
    args = parser.parse_args()
    site = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
    DemoHandler.log_path = args.log
    DemoHandler.agents_path = args.agents
    handler = functools.partial(DemoHandler, directory=site)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        print(f"demo site: cannot listen on 127.0.0.1:{args.port}: {error.strerror}",
              file=sys.stderr)
        sys.exit(1)
    print(f"demo site on http://127.0.0.1:{server.server_address[1]}/", file=sys.stderr, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
