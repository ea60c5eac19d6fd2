#!/usr/bin/env python3
"""A resource host for the login tests: the launcher's redirect page starts the game at once,
and the game page logs the player in with a lasting cookie. Every request is appended to the log
as one line "PATH<TAB>COOKIE HEADER", as it arrives, before its answer is sent. The page that logs
the player in asks for a style sheet, whose request shows that the program holds the login.

With --stay the redirect page logs the player in itself and stays in the launcher.

Usage: login_site.py --port PORT --log FILE --login VALUE [--stay]
"""
import argparse
import http.server
import threading

# Asked for by the program only once it has the page's cookie, so with it.
LOGGED_IN_SHEET = '<link rel="stylesheet" href="/logged-in.css">'


class Site(http.server.BaseHTTPRequestHandler):
    log_path = None
    login = None
    stay = False
    lock = threading.Lock()

    def do_GET(self):
        with self.lock, open(self.log_path, "a", encoding="utf-8") as log:
            log.write(f"{self.path}\t{self.headers.get('Cookie', '')}\n")
        if self.path.startswith("/publish/hot_update/url_redirect/") and self.stay:
            body = ('<!DOCTYPE html><title>portal</title>' + LOGGED_IN_SHEET +
                    '<body style="background:#101010">portal')
            cookie = f"login={self.login}; Max-Age=86400; Path=/"
        elif self.path.startswith("/publish/hot_update/url_redirect/"):
            body = ('<!DOCTYPE html><script>location.href = '
                    '"client://loadgame|http://" + location.host + "/game.html";</script>')
            cookie = None
        elif self.path.startswith("/game.html"):
            body = ('<!DOCTYPE html><title>game</title>' + LOGGED_IN_SHEET +
                    '<body style="background:#101010">game')
            cookie = f"login={self.login}; Max-Age=86400; Path=/"
        else:
            body = ""
            cookie = None
        data = body.encode()
        self.send_response(200)
        kind = "text/css" if self.path.endswith(".css") else "text/html"
        self.send_header("Content-Type", kind + "; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--login", required=True)
    parser.add_argument("--stay", action="store_true")
    args = parser.parse_args()
    Site.stay = args.stay
    Site.log_path = args.log
    Site.login = args.login
    http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Site).serve_forever()


main()
