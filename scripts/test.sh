#!/usr/bin/env bash
# Fresh Debian 12 machine: install what is missing, build, run the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Warnings fail the build here.
bash scripts/build.sh -DJINGLOX_WERROR=ON "$@"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j2
