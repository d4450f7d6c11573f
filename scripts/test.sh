#!/usr/bin/env bash
# Fresh Debian 12 machine: install what is missing, build, run the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# Warnings fail the build here.
bash scripts/build.sh -DJINGLOX_WERROR=ON "$@"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

# The routing test plays on a real sound server. CI runs no session services, so a PulseAudio
# server of our own is started here, in a private directory (root needs no system mode that
# way), and torn down at the end. The test fails, not skips, when it cannot reach it.
sound_dir=$(mktemp -d)
HOME="$sound_dir" XDG_RUNTIME_DIR="$sound_dir" XDG_CONFIG_HOME="$sound_dir" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  --disable-shm=yes -L "module-native-protocol-unix socket=$sound_dir/native auth-anonymous=1" \
  >"$sound_dir/server.log" 2>&1 &
sound_pid=$!
trap 'kill "$sound_pid" 2>/dev/null; wait "$sound_pid" 2>/dev/null; rm -rf "$sound_dir"' EXIT
export PULSE_SERVER="unix:$sound_dir/native" JINGLOX_REQUIRE_SOUND_SERVER=1
for _ in $(seq 50); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:" >&2; cat "$sound_dir/server.log" >&2; }

ctest --test-dir build --output-on-failure -j2
