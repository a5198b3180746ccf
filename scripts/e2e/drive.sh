# Functions that drive the toolbox's window on an X display as a user would: clicks at the layout's fixed
# positions, keys, the clipboard to read what a field or message box shows, and screenshots.
# Source this file; it needs xdotool, xclip and ImageMagick's import.

# X instance name of the tool's windows: the program's file name (printer-toolbox-demo, -t520, -t530).
E2E_CLASS="printer-toolbox-"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

# Starts Xvfb on a display it picks itself (so parallel runs never collide) and exports DISPLAY; the caller
# stops it with: kill "$E2E_XVFB_PID".
e2e_start_xvfb() {
    local numfile i
    numfile=$(mktemp)
    # -noreset: an X server resets itself when its last client goes, and a program connecting meanwhile fails to
    # open the display; a display that runs the tool several times in turn must stay up between them.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$numfile" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    for i in $(seq 1 100); do
        if [ -s "$numfile" ]; then
            export DISPLAY=":$(tr -dc 0-9 <"$numfile")"
            rm -f "$numfile"
            return 0
        fi
        sleep 0.1
    done
    rm -f "$numfile"
    kill "$E2E_XVFB_PID" 2>/dev/null
    echo "cannot start Xvfb" >&2
    return 1
}

# Prints the ids of the tool's visible windows that have a title (main window, message boxes, waiting box; not
# an open list), found by the program's X class, so under any locale and whatever the title's language.
e2e_windows() {
    local w
    for w in $(xdotool search --onlyvisible --classname "^${E2E_CLASS}" 2>/dev/null); do
        [ -n "$(xdotool getwindowname "$w" 2>/dev/null)" ] && echo "$w"
    done
}

# True when the window $1 is the waiting box of a running flow (told apart by its window role).
e2e_is_waiting_box() {
    xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | grep -q '"waiting"'
}

# Waits for the main window (400 x 420) and sets E2E_WIN, E2E_X, E2E_Y.
e2e_wait_main() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) w
    while [ $SECONDS -lt $deadline ]; do
        for w in $(e2e_windows); do
            eval "$(xdotool getwindowgeometry --shell "$w")"
            if [ "$WIDTH" = 400 ] && [ "$HEIGHT" = 420 ]; then
                E2E_WIN=$w E2E_X=$X E2E_Y=$Y
                return 0
            fi
        done
        sleep 0.2
    done
    echo "main window did not appear" >&2
    return 1
}

# Clicks at (x, y) relative to the main window.
e2e_click() {
    xdotool mousemove --sync $((E2E_X + $1)) $((E2E_Y + $2)) click 1
    sleep 0.3
}

# Types text / presses keys into the focused widget.
e2e_type() { xdotool type --delay 20 "$1"; sleep 0.2; }
e2e_key() { xdotool key --delay 50 "$@"; sleep 0.2; }

# Text of the line edit at (x, y) relative to the main window, read through the clipboard.
e2e_field() {
    printf '' | xclip -selection clipboard >/dev/null 2>&1
    e2e_click "$1" "$2"
    e2e_key ctrl+a ctrl+c
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null
}

# Waits for a message box and checks that it shows exactly the text $1: the text is rendered the way the
# tool renders it (zorvex-e2e-needle, same fonts and style on the same display) and looked for in a
# screenshot of the box. Closes the box with Return, or with the keys $3 (e.g. "Tab space" for the OK button
# of a box whose default is Cancel). $2: seconds to wait. Fails when no box comes or its text differs.
# Needs E2E_NEEDLE (the renderer) and E2E_OUT (a directory for the pictures).
e2e_expect_message() {
    local text=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT})) w n
    n=$((E2E_BOXES = ${E2E_BOXES:-0} + 1))
    while [ $SECONDS -lt $deadline ]; do
        for w in $(e2e_windows); do
            [ "$w" = "$E2E_WIN" ] && continue
            sleep 0.3
            import -window "$w" "$E2E_OUT/box$n.png"
            "$E2E_NEEDLE" "$text" "$E2E_OUT/needle$n.png" >/dev/null 2>&1
            xdotool windowfocus --sync "$w" 2>/dev/null || true
            # shellcheck disable=SC2086 # the keys are separate words
            xdotool key --delay 100 ${3:-Return}
            sleep 0.3
            # Pixels that differ by more than 5 % at the best place of the text in the box: 0 when it is there.
            local differing
            differing=$(compare -metric AE -fuzz 5% -dissimilarity-threshold 1 -subimage-search \
                "$E2E_OUT/box$n.png" "$E2E_OUT/needle$n.png" null: 2>&1 | awk '{print $1}')
            [ "$differing" = 0 ] && return 0
            echo "message box $n does not show: $text (see $E2E_OUT/box$n.png)" >&2
            return 1
        done
        sleep 0.2
    done
    echo "no message box showing: $text" >&2
    return 1
}

# True when no message box is open.
e2e_no_message() {
    local w
    for w in $(e2e_windows); do
        [ "$w" = "$E2E_WIN" ] || return 1
    done
    return 0
}

# Saves a screenshot of the main window to the file $1.
e2e_screenshot() {
    import -window "$E2E_WIN" "$1"
}
