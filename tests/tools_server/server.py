#!/usr/bin/env python3
"""A stand-in for the tools server, for tests and for trying the programs by
hand. Python 3 standard library only; listens on 127.0.0.1 only.

    server.py PORT [options]        (PORT 0: any free port)

Prints "PORT <n>" on its first line once it listens. See README.md.
"""
import argparse
import html
import json
import mimetypes
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")

UPDATE_PAGE = "/Manager/Update/Velto/Velto_Update_Mes.aspx"
CHECK = "/Manager/Update/checkupdate.ashx"
UPDATER = "/VeltoToolWeb/Update.exe"
PLUGIN_PAGE = "/Velto/GamePlugin/index.html"
CHOOSE_SOFT_PAGE = "/Softpick/VeltoSoftpick/ChooseSoft.aspx"
NEW_VERSION = "有新版本"
NO_NEW_VERSION = "已是最新版本"

# What the pages and the update check do; set on the command line or at run
# time with GET /_test/set?name=value&...
SETTINGS = {
    "check": "new",          # update check: "new" (有新版本) or "none"
    "update_end": "runtool",  # update page after unpacking: runtool | stoprun | none;
                              # attack | attack-runtool: the page of a server taken
                              # over (update_attack.html; --outside names the home)
    "softpick": "manual",    # choose-software page: manual | stoprun | stoprun-empty |
                             # command1001 | ask-cancel | runexe-fail | showcase | install
    "rate": "0",             # bytes per second for files, 0: no limit
    "plugin": "manual",      # game plug-in page: manual | close (closes itself once shown)
    "signatures": "good",    # with --sign-key, FILE.sig of the updater and the release:
                             # good | bad (signs other bytes) | none (404)
    "release_version": "V1.0.6",  # the version the signatures name
    "sig_delay": "0",        # seconds before a signature is sent
}
LOCK = threading.Lock()


def soft_bytes(name, size):
    """The content of a piece of software offered for download."""
    seed = (name.encode("utf-8") * 64)[:251] or b"x"
    return (seed * (size // len(seed) + 1))[:size]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VeltoTestTools/1"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("tools-server: " + (fmt % args) + "\n")

    def record(self, line):
        if not self.server.log_path:
            return
        with LOCK, open(self.server.log_path, "a", encoding="utf-8") as f:
            f.write(line + "\n")

    # -- answers ---------------------------------------------------------
    def send_body(self, status, body, content_type, extra=()):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def send_bytes(self, data, content_type="application/octet-stream"):
        """A file, with "Range: bytes=N-" / "bytes=N-M" answered by 206 or 416."""
        size = len(data)
        start, end = 0, size - 1
        status = 200
        match = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", "").strip())
        if match:
            start = int(match.group(1))
            if match.group(2):
                end = min(int(match.group(2)), size - 1)
            if start >= size or start > end:
                self.send_body(416, b"", content_type, [("Content-Range", "bytes */%d" % size)])
                return
            status = 206
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(end - start + 1))
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        self.end_headers()
        if self.command == "HEAD":
            return
        rate = int(SETTINGS["rate"] or 0)
        chunk = 16384
        pos = start
        try:
            while pos <= end:
                piece = data[pos:min(pos + chunk, end + 1)]
                self.wfile.write(piece)
                self.wfile.flush()
                pos += len(piece)
                if rate > 0:
                    time.sleep(len(piece) / rate)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def page(self, name, **values):
        with open(os.path.join(PAGES, name), encoding="utf-8") as f:
            text = f.read()
        for key, value in values.items():
            text = text.replace("{{%s}}" % key, value)
        self.send_body(200, text, "text/html; charset=utf-8")

    # -- requests --------------------------------------------------------
    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        if url.path != "/_log":
            self.record("GET " + self.path)
        try:
            self.route(url, query)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def route(self, url, query):
        path = url.path
        if path == "/_log":
            self.record("PAGE " + query.get("m", [""])[0])
            self.send_body(200, "", "text/plain")
        elif path == "/_test/set":
            with LOCK:
                for key, values in query.items():
                    if key in SETTINGS:
                        SETTINGS[key] = values[0]
            self.send_body(200, json.dumps(SETTINGS), "application/json")
        elif path == CHECK:
            self.update_check(query)
        elif path == UPDATER:
            self.serve_file(self.server.updater, "application/octet-stream")
        elif path == "/files/release.zip":
            self.serve_file(self.server.release_zip, "application/zip")
        elif path in (UPDATER + ".sig", "/files/release.zip.sig") and self.server.sign_key:
            self.serve_signature(self.server.updater if path.startswith(UPDATER)
                                 else self.server.release_zip)
        elif path.startswith("/files/soft/"):
            name = urllib.parse.unquote(path[len("/files/soft/"):])
            given = os.path.join(self.server.soft_dir, name) if self.server.soft_dir else None
            if given and "/" not in name and os.path.isfile(given):
                self.serve_file(given, "application/octet-stream")
            else:
                self.send_bytes(soft_bytes(name, self.server.soft_size))
        elif path == UPDATE_PAGE:
            version = self.raw_query_value(url.query, "ClientVersion")
            end = SETTINGS["update_end"]
            self.page("update_attack.html" if end.startswith("attack") else "update.html",
                      VERSION=html.escape(version), END=end, OUTSIDE=self.server.outside or "")
        elif path == CHOOSE_SOFT_PAGE:
            game = self.raw_query_value(url.query, "GameId")
            self.page("choose_soft.html", GAMEID=html.escape(game), MODE=SETTINGS["softpick"])
        elif path == PLUGIN_PAGE:
            self.page("plugin.html", MODE=SETTINGS["plugin"])
        elif path.startswith("/static/") and "/.." not in path:
            name = path[len("/static/"):]
            self.serve_file(os.path.join(PAGES, name),
                            mimetypes.guess_type(name)[0] or "application/octet-stream")
        else:
            self.send_body(404, "not found", "text/plain")

    @staticmethod
    def raw_query_value(query, name):
        """The value as sent: the programs insert it without escaping."""
        for part in query.split("&"):
            if part.startswith(name + "="):
                return urllib.parse.unquote(part[len(name) + 1:])
        return ""

    def update_check(self, query):
        callback = query.get("callback", [""])[0]
        if not re.fullmatch(r"[A-Za-z_$][\w$]*", callback):
            self.send_body(400, "bad callback", "text/plain")
            return
        data = NEW_VERSION if SETTINGS["check"] == "new" else NO_NEW_VERSION
        body = "%s(%s)" % (callback, json.dumps({"Data": data}, ensure_ascii=False))
        self.send_body(200, body, "application/javascript; charset=utf-8")

    def serve_signature(self, path):
        """The detached signature of the file, made with the project's own
        signing command and the test key (bad: of other bytes)."""
        mode = SETTINGS["signatures"]
        if mode == "none" or not path or not os.path.isfile(path):
            self.send_body(404, "not found", "text/plain")
            return
        with open(path, "rb") as f:
            data = f.read()
        if mode == "bad":
            data += b"tampered"
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, "file")
            with open(copy, "wb") as f:
                f.write(data)
            subprocess.run([self.server.sign_command, "sign", self.server.sign_key,
                            SETTINGS["release_version"], copy], check=True)
            with open(copy + ".sig", "rb") as f:
                signature = f.read()
        time.sleep(float(SETTINGS["sig_delay"] or 0))
        self.send_bytes(signature)

    def serve_file(self, path, content_type):
        if not path or not os.path.isfile(path):
            self.send_body(404, "not found", "text/plain")
            return
        with open(path, "rb") as f:
            self.send_bytes(f.read(), content_type)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("port", type=int, help="port on 127.0.0.1 (0: any free port)")
    parser.add_argument("--updater", help="file served as /VeltoToolWeb/Update.exe")
    parser.add_argument("--release-zip", help="file served as /files/release.zip")
    parser.add_argument("--soft-size", type=int, default=300000,
                        help="size of each offered piece of software (bytes)")
    parser.add_argument("--soft-dir",
                        help="offered software found in this folder is served as it is")
    parser.add_argument("--sign-key", help="secret key of velto-sign: serve FILE.sig for the "
                                           "updater and the release")
    parser.add_argument("--sign-command", default="velto-sign", help="the velto-sign program")
    parser.add_argument("--outside", help="the folder the attacking update page aims at")
    parser.add_argument("--log", help="append every request and page report to this file")
    parser.add_argument("--verbose", action="store_true", help="log requests to stderr")
    for key, value in SETTINGS.items():
        parser.add_argument("--" + key.replace("_", "-"), default=value)
    args = parser.parse_args()
    for key in SETTINGS:
        SETTINGS[key] = str(getattr(args, key))

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.updater = args.updater
    server.release_zip = args.release_zip
    server.sign_key = args.sign_key
    server.sign_command = args.sign_command
    server.soft_size = args.soft_size
    server.soft_dir = args.soft_dir
    server.log_path = args.log
    server.outside = args.outside
    server.verbose = args.verbose
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
