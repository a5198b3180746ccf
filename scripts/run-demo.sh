#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the simulated printers: the demo binary (the
# product's code with its install prefix in the build tree) runs as a child of the launcher that attaches the
# simulated USB printers and the network printer on 127.0.0.1.
# Without a display it runs under Xvfb, saves screenshots of the home page and of a network-settings read
# into the build tree, says where they are and exits.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j "$(nproc)" --target printer-toolbox-demo zorvex-sim-run

PREFIX="$PWD/$BUILD/demo-prefix"
mkdir -p "$PREFIX/cfg" "$PREFIX/watermark" "$PREFIX/userid" "$PREFIX/tool" "$PREFIX/auditlog"
cp packaging/demo-printerlist.ini "$PREFIX/cfg/printerlist.ini"
RUN=("$BUILD/sim/zorvex-sim-run" --demo -- "$BUILD/app/printer-toolbox-demo")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "${RUN[@]}"
fi

# No display: show the tool's work in screenshots instead.
. scripts/e2e/drive.sh
OUT="$PWD/$BUILD/demo-screenshots"
mkdir -p "$OUT"
e2e_start_xvfb
"${RUN[@]}" >"$OUT/demo.log" 2>&1 &
APP=$!
trap 'kill $APP 2>/dev/null; wait $APP 2>/dev/null; kill $E2E_XVFB_PID 2>/dev/null' EXIT
e2e_wait_main
e2e_screenshot "$OUT/home.png"
e2e_click 200 175 # 网络设置
e2e_click 120 333 # 读取
sleep 1
e2e_screenshot "$OUT/network-settings-read.png"
echo "No display: the tool ran under Xvfb against the simulated printers. Screenshots:"
echo "  $OUT/home.png"
echo "  $OUT/network-settings-read.png"
