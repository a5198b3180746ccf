#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool against the simulated printers: the demo binary (the
# product's code with its install prefix in the build tree) runs as a child of the launcher that attaches the
# simulated USB printers (a legacy TQ-101, an LX TQ-108 and the laboratory unit outside the catalogue) and the
# network printer on 127.0.0.1. Arguments go to the tool (e.g. --page logs).
#
# Without a display it runs under Xvfb and shows the tool's work in screenshots in the build tree instead: with
# no arguments the home page and every feature page after its main action (read, scan, clean, print, preview,
# fetch, save), each page in a start of its own; with --page NAME that page after its action. The launcher,
# the tool and Xvfb are stopped on every way out: the normal end, a failure, Ctrl-C.
#
# The tool runs once per user: when this user's demo window is open already, the script says so and ends with 1.
# ZORVEX_DEMO_SKIP_SETUP=1 skips installing and building (for a tree that is built already).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
if [ -z "${ZORVEX_DEMO_SKIP_SETUP:-}" ]; then
    scripts/install-deps.sh
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$BUILD" -j "$(nproc)" --target printer-toolbox-demo printer-toolbox-demo-cli zorvex-sim-run
fi

case "$BUILD" in
/*) BUILD_ABS=$BUILD ;;
*) BUILD_ABS=$PWD/$BUILD ;;
esac
TOOL="$BUILD_ABS/app/printer-toolbox-demo"
CLI="$BUILD_ABS/cli/printer-toolbox-demo-cli"
LAUNCHER="$BUILD_ABS/sim/zorvex-sim-run"

# One window per user: the tool holds a lock file in the user's runtime directory (pid on its first line). Its
# second start would only show a box saying it runs already, which nobody sees under Xvfb. Ends the script
# with 1 when another process of the tool holds the lock.
exit_if_running() {
    local runtime_dir lock holder
    runtime_dir=${XDG_RUNTIME_DIR:-/tmp/runtime-$(id -un)}
    lock="$runtime_dir/$(basename "$TOOL").lock"
    [ -r "$lock" ] || return 0
    holder=$(head -n 1 "$lock" 2>/dev/null | tr -dc 0-9)
    [ -n "$holder" ] && [ "$holder" != "${1:-}" ] && [ -r "/proc/$holder/cmdline" ] || return 0
    tr '\0' '\n' <"/proc/$holder/cmdline" | head -n 1 | grep -qE "(^|/)$(basename "$TOOL")\$" || return 0
    echo "The demo window is open already (process $holder): the tool runs once per user." >&2
    echo "Use that window, or close it and run $0 again." >&2
    exit 1
}
exit_if_running

PREFIX="$BUILD_ABS/demo-prefix"
mkdir -p "$PREFIX/cfg" "$PREFIX/watermark" "$PREFIX/userid" "$PREFIX/tool" "$PREFIX/auditlog"
cp packaging/demo-printerlist.ini "$PREFIX/cfg/printerlist.ini"
# Two watermark definitions to preview and choose from (the command-line tool writes the same file as the page).
if [ ! -e "$PREFIX/watermark/list.ini" ]; then
    "$CLI" watermark add --name 机密 --text 内部资料 --size 288 >/dev/null
    "$CLI" watermark add --name Draft --text DRAFT --size 200 >/dev/null
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$LAUNCHER" --demo -- "$TOOL" "$@"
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

# Starts the tool with the arguments given and waits for its main window.
start_tool() {
    "$LAUNCHER" --demo -- "$TOOL" "$@" >>"$OUT/demo.log" 2>&1 &
    APP=$!
    e2e_wait_main || {
        # A window opened meanwhile by the same user holds the lock (not the tool started here).
        exit_if_running "$(pgrep -P "$APP" || true)"
        echo "see $OUT/demo.log" >&2
        exit 1
    }
    sleep 0.5
}

stop_tool() {
    kill "$APP" 2>/dev/null || true
    wait "$APP" 2>/dev/null || true
    APP=""
}

# Answers every message box that comes within $1 seconds, with Tab and space: that presses OK in a confirmation
# question (its default is Cancel) as in a box with OK alone. Waits while a flow's waiting box is up; ends once
# no box came for a second.
answer_boxes() {
    local deadline=$((SECONDS + $1)) quiet=0 w seen
    while [ $SECONDS -lt $deadline ] && [ $quiet -lt 5 ]; do
        seen=
        for w in $(e2e_windows); do
            [ "$w" = "$E2E_WIN" ] && continue
            seen=1
            e2e_is_waiting_box "$w" && continue
            xdotool windowfocus --sync "$w" 2>/dev/null || true
            xdotool key --delay 100 Tab space
            sleep 0.5
        done
        if [ -n "$seen" ]; then quiet=0; else quiet=$((quiet + 1)); fi
        sleep 0.2
    done
}

# Waits (at most $1 seconds, while a flow's waiting box is up) for a message box and leaves it open, so that the
# screenshot shows the printer's answer; false when none came.
await_box() {
    local deadline=$((SECONDS + $1)) w
    while [ $SECONDS -lt $deadline ]; do
        for w in $(e2e_windows); do
            [ "$w" = "$E2E_WIN" ] && continue
            e2e_is_waiting_box "$w" && continue
            sleep 0.5
            return 0
        done
        sleep 0.2
    done
    return 1
}

# Chooses the row $1 (from 0) of the printer selector.
choose_printer() {
    local downs=$1
    e2e_click 260 60
    e2e_key Home
    while [ "$downs" -gt 0 ]; do
        e2e_key Down
        downs=$((downs - 1))
    done
    e2e_key Return
}

LAB_UNIT=2 # row of the laboratory unit in the printer list

# The main action of each page, from the page as it opens.
act_network() { e2e_click 120 333; answer_boxes 20; } # 读取: the TQ-101's settings
act_wifi() {                                          # 刷新: the TQ-101 scans, then the list is opened
    e2e_click 355 103
    answer_boxes 40
    e2e_click 310 103
    sleep 0.5
}
act_clean() { e2e_click 280 373; answer_boxes 30; }    # 清洗, confirmed: the button then reads 重新清洗
act_align() { e2e_click 280 373; answer_boxes 30; }    # 打印校准页, confirmed
act_watermark() {                                      # the first definition selected for the unit, previewed
    choose_printer $LAB_UNIT
    e2e_click 140 132
    sleep 2
}
act_logs() { choose_printer $LAB_UNIT; e2e_click 340 92; answer_boxes 60; } # 读取/刷新 on the laboratory unit
act_netsec() { choose_printer $LAB_UNIT; e2e_click 120 123; answer_boxes 20; } # 读取: the protection is on
act_identity() { # a user name and password saved: the printer's confirmation stays open for the screenshot
    choose_printer $LAB_UNIT
    e2e_click 260 94
    e2e_key ctrl+a
    e2e_type zhangwei
    e2e_click 260 129
    e2e_key ctrl+a
    e2e_type demo-pass
    e2e_click 200 203
    await_box 20 || echo "identity: no answer from the printer within 20 s" >&2
}

# Opens the page $1 in a start of its own, does its main action and saves the screenshot NAME.png.
show_page() {
    start_tool --page "$1"
    "act_$1"
    e2e_screenshot_area "$OUT/$1.png"
    stop_tool
}

# The window and whatever lies over it (an open list, a message box), as on the screen. Xvfb runs no window
# manager, so a box has no frame of its own: it gets a thin one drawn around it, to stand out from the page.
e2e_screenshot_area() {
    local w frames=()
    for w in $(e2e_windows); do
        [ "$w" = "$E2E_WIN" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        frames+=(-draw "rectangle $((X - E2E_X - 1)),$((Y - E2E_Y - 1)) $((X - E2E_X + WIDTH)),$((Y - E2E_Y + HEIGHT))")
    done
    import -window root -crop "400x420+$E2E_X+$E2E_Y" +repage "$1"
    if [ ${#frames[@]} -gt 0 ]; then
        convert "$1" -fill none -stroke gray35 "${frames[@]}" "$1"
    fi
}

PAGES=(network wifi clean align watermark logs netsec identity)
e2e_start_xvfb
if [ $# -eq 2 ] && [ "$1" = --page ] && [[ " ${PAGES[*]} " == *" $2 "* ]]; then
    show_page "$2"
    echo "No display: the tool ran under Xvfb against the simulated printers. Screenshot: $OUT/$2.png"
    exit 0
fi
if [ $# -gt 0 ]; then
    start_tool "$@"
    e2e_screenshot "$OUT/start.png"
    echo "No display: the tool ran under Xvfb against the simulated printers. Screenshot: $OUT/start.png"
    exit 0
fi
start_tool
e2e_screenshot "$OUT/home.png"
stop_tool
for page in "${PAGES[@]}"; do
    show_page "$page"
done
echo "No display: the tool ran under Xvfb against the simulated printers. Screenshots:"
for page in home "${PAGES[@]}"; do
    echo "  $OUT/$page.png"
done
