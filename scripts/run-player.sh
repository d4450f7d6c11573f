#!/usr/bin/env bash
# Fresh Debian 12 machine: install what is missing, build, start the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh --player
bash scripts/build.sh --programs # the tests are the test command's business
exec build/bin/jinglox "$@"
