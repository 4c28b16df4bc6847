#!/bin/sh
# Serves the page built into build-web/web (or the folder given) on
# http://127.0.0.1:8000 (or PORT). It also sends the two headers that make
# the page cross-origin isolated, so browsers allow it shared memory and the
# page runs the threaded build; any static server without them serves the
# one-thread build.
# Usage: scripts/serve_web.sh [folder] [port]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:-$root/build-web/web}
port=${2:-${PORT:-8000}}
[ -f "$folder/index.html" ] || { echo "serve_web.sh: no page in $folder (build it first)" >&2; exit 1; }
echo "serving $folder on http://127.0.0.1:$port/" >&2
cd "$folder"
exec python3 -c '
import http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
' "$port"
