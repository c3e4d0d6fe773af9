#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -eu
need=()
for p in g++ cmake make libgtest-dev libbenchmark-dev libncurses-dev tmux strace clang libclang-rt-dev; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages: ${need[*]} (run as root to install them)" >&2; exit 1
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi
