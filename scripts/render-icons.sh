#!/usr/bin/env bash
# Renders the PNG sizes of the hand-drawn SVG icons in data/icons/ (committed, so that a build needs
# no SVG renderer). Needs rsvg-convert (librsvg2-bin). Run again after changing an SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for svg in *.svg; do
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "${size}x${size}/${svg%.svg}.png"
  done
done
