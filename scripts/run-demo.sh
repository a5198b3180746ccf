#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the simulated printers: the demo binary (the
# product's code with its install prefix in the build tree) runs as a child of the launcher that attaches the
# simulated USB printers and the network printer on 127.0.0.1. Arguments go to the tool (e.g. --page clean).
# Without a display it runs under Xvfb, saves screenshots of the home page and of a network-settings read
# into the build tree, says where they are and exits. The launcher, the tool and Xvfb are stopped on every way
# out: the normal end, a failure, Ctrl-C.
# ZORVEX_DEMO_SKIP_SETUP=1 skips installing and building (for a tree that is built already).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
if [ -z "${ZORVEX_DEMO_SKIP_SETUP:-}" ]; then
    scripts/install-deps.sh
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$BUILD" -j "$(nproc)" --target printer-toolbox-demo zorvex-sim-run
fi

case "$BUILD" in
/*) BUILD_ABS=$BUILD ;;
*) BUILD_ABS=$PWD/$BUILD ;;
esac
PREFIX="$BUILD_ABS/demo-prefix"
mkdir -p "$PREFIX/cfg" "$PREFIX/watermark" "$PREFIX/userid" "$PREFIX/tool" "$PREFIX/auditlog"
cp packaging/demo-printerlist.ini "$PREFIX/cfg/printerlist.ini"
RUN=("$BUILD/sim/zorvex-sim-run" --demo -- "$BUILD/app/printer-toolbox-demo" "$@")

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "${RUN[@]}"
fi

# No display: show the tool's work in screenshots instead.
. scripts/e2e/drive.sh
OUT="$BUILD_ABS/demo-screenshots"
mkdir -p "$OUT"
APP=""
E2E_XVFB_PID=""
stop_all() {
    local pid
    for pid in $APP $E2E_XVFB_PID; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $APP $E2E_XVFB_PID; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

e2e_start_xvfb
"${RUN[@]}" >"$OUT/demo.log" 2>&1 &
APP=$!
e2e_wait_main
if [ $# -gt 0 ]; then
    sleep 1
    e2e_screenshot "$OUT/start.png"
    echo "No display: the tool ran under Xvfb against the simulated printers. Screenshot: $OUT/start.png"
    exit 0
fi
e2e_screenshot "$OUT/home.png"
e2e_click 200 175 # 网络设置
e2e_click 120 333 # 读取
sleep 1
e2e_screenshot "$OUT/network-settings-read.png"
echo "No display: the tool ran under Xvfb against the simulated printers. Screenshots:"
echo "  $OUT/home.png"
echo "  $OUT/network-settings-read.png"
