#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on a demo install prefix in the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)" --target printer-toolbox-demo zorvex-sim-run
PREFIX="$PWD/$BUILD/demo-prefix"
mkdir -p "$PREFIX/cfg" "$PREFIX/watermark" "$PREFIX/userid" "$PREFIX/tool" "$PREFIX/auditlog"
cp packaging/demo-printerlist.ini "$PREFIX/cfg/printerlist.ini"
# The demo printers of the list are simulated: the launcher attaches them and runs the tool under the preload.
exec "$BUILD/sim/zorvex-sim-run" -- "$BUILD/app/printer-toolbox-demo"
