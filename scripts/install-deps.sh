#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the host simulator
# need. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ binutils pkg-config
    nlohmann-json3-dev libboost-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libpng-dev libtiff-dev libcpp-httplib-dev
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64
    clang libclang-rt-14-dev
    chromium fonts-wqy-zenhei xvfb libx11-dev strace
    locales
    python3 python3-jsonschema
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done
# The JavaScript checks need node (20 or newer for Playwright) and npm.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or install these packages yourself)." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Debian 12's own nodejs is 18, older than playwright-core accepts: say so
# here rather than in the middle of the browser tests.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
    echo "warning: node $(node --version 2>/dev/null || echo '(none)') is older than 20, which the Playwright checks need" >&2
fi

# TypeScript and Playwright for the page contract tests, pinned by
# package-lock.json; again only when the lockfile changed. Playwright drives
# Debian's Chromium: it must not download a browser of its own.
cd "$(dirname "$0")/.."
# A node_modules that links to another checkout's is that checkout's to
# install: npm ci would empty the folder it links to.
if [ -L node_modules ]; then
    echo "node_modules links to $(readlink node_modules): not installing the npm packages here"
elif [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    echo "Installing the npm packages of package-lock.json"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
