#!/usr/bin/env bash
# Retakes the screenshots in docs/ from the real windows (offscreen).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
cmake --build "$BUILD_DIR" --target vx_screenshots
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tools/vx_screenshots" "$root/docs"
# The window on a 1280 × 800 screen at 1.5 × scaling.
QT_SCALE_FACTOR=1.5 QT_QPA_PLATFORM="offscreen:configfile=$root/tools/screen-1280x800.json" \
    "$BUILD_DIR/tools/vx_screenshots" "$root/docs" scaled
