#!/usr/bin/env python3
"""Serves the web build's folder, with the types a browser needs for WebAssembly.

Only files inside the folder are served (the standard library's handler refuses paths that climb
out of it); nothing is cached, so a rebuilt page is what the next reload gets."""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serve the web build of Brawn Dash")
    parser.add_argument("--root", default="build/web", help="the folder to serve (build/web)")
    parser.add_argument("--host", default="127.0.0.1",
                        help="the address to listen on; 0.0.0.0 lets a phone on the same network in")
    parser.add_argument("--port", type=int, default=8080, help="the port (8080)")
    options = parser.parse_args()
    if not os.path.isfile(os.path.join(options.root, "index.html")):
        sys.exit(f"web_serve: {options.root}/index.html is missing: build the page first (scripts/web.sh build)")
    handler = functools.partial(Handler, directory=options.root)
    try:
        server = http.server.ThreadingHTTPServer((options.host, options.port), handler)
    except OSError as e:
        sys.exit(f"web_serve: cannot listen on {options.host}:{options.port}: {e.strerror}")
    shown = options.host if options.host not in ("0.0.0.0", "::") else "<this machine's address>"
    print(f"Brawn Dash is served on http://{shown}:{options.port}/ (Ctrl-C stops)", flush=True)
    if shown != options.host:
        print(f"  on this machine: http://127.0.0.1:{options.port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
