#!/bin/sh
# The browser tests: the page in build-web/web against the native programs
# in build, in Debian's headless Chromium driven by playwright-core (the
# version pinned in tests/web's lock file). Installs npm when missing.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
command -v npm >/dev/null 2>&1 || apt-get install -y --no-install-recommends npm
cd "$root/tests/web"
npm ci --no-audit --no-fund
exec node --test --test-concurrency=1 page.test.mjs
