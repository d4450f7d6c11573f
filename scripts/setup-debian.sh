#!/usr/bin/env bash
# Installs, on Debian 12, everything the programs and their tests need; with --player only what
# building and running the programs needs (a studio machine keeps its own sound server: the
# PulseAudio the tests start would take the place of PipeWire's). Safe to run again: it only calls
# apt-get when a package is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libsndfile1-dev libsdl2-dev
  # per-voice resampling, loudness measurement, tags
  libsoxr-dev libebur128-dev libtag1-dev
  libgtest-dev
  # the Debian package (cpack finds its dependencies with dpkg-shlibdeps)
  dpkg-dev file
)
test_packages=(
  # tests and benchmarks: real encoders, a reference decoder/player, a library to compare with
  sox libsox-fmt-mp3 lame ffmpeg
  # fuzzing with clang's libFuzzer
  clang libclang-rt-14-dev
  # installation and package checks; rendering the icons (scripts/render-icons.sh)
  desktop-file-utils appstream shared-mime-info man-db librsvg2-bin xdg-utils
  # a real sound server for the routing test (null sinks, recorded with parec)
  pulseaudio pulseaudio-utils
  # screenshots of the real windows
  xvfb xauth x11-apps imagemagick
  # a real streaming server for the stream title test (its debconf questions are answered with
  # the defaults; the test starts its own server with a configuration of its own)
  icecast2
)
[ "${1:-}" = "--player" ] || packages+=("${test_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  # Through env, so that sudo passes it on.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi
