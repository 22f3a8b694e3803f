#!/usr/bin/env bash
# The window as a screen reader sees it, from another process: the real window on an X server of its
# own, with a private D-Bus session whose accessibility bus at-spi2-core starts on demand, read
# and typed into over AT-SPI by screen_reader.py. Skips (77) only when those pieces are missing
# or will not start.
#   check_screen_reader.sh WINDOW_PROGRAM SCREEN_READER_PY
set -uo pipefail
window=$1
reader=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb dbus-daemon gdbus /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh test installs it)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is missing"

# Everything the session writes stays here: the buses' sockets, the settings of the AT-SPI tools.
scratch=$(mktemp -d)
chmod 700 "$scratch"
pids=()    # ours: the X server, the session bus, the window
bus=
finish() {
    [ ${#pids[@]} -gt 2 ] && kill "${pids[2]}" 2>/dev/null
    # What the session bus started on demand (the accessibility bus, its launcher and registry)
    # runs with our scratch folder as its runtime folder; the session bus reaps them.
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$bus" ] && continue
        if tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$scratch"; then
            kill "$pid" 2>/dev/null
        fi
    done
    sleep 0.2
    kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT
wait_for_file() { for _ in $(seq 600); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }

# -noreset: the bus launcher publishes the accessibility bus on the root window (AT_SPI_BUS) and
# leaves; a server that reset when its last client left would forget it. Qt 5 reads it there and
# connects at once; asked through the session bus only, its bridge registers the window before its
# connection is up and the window never reaches the desktop.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
wait_for_file "$scratch/display" || skip "Xvfb did not start: $(cat "$scratch/xvfb.log")"
mkdir -p "$scratch/home"
export DISPLAY=":$(head -n1 "$scratch/display")" XDG_RUNTIME_DIR="$scratch" HOME="$scratch/home" \
    XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data"
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY XAUTHORITY QT_ACCESSIBILITY
dbus-daemon --session --nofork --nopidfile --print-address=4 4>"$scratch/bus" \
    >"$scratch/dbus.log" 2>&1 &
bus=$!
pids+=($bus)
wait_for_file "$scratch/bus" || skip "no D-Bus session: $(cat "$scratch/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$scratch/bus")
# Starts the accessibility bus, as a desktop session does before any program.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >"$scratch/a11y" 2>&1 ||
    skip "no accessibility bus: $(cat "$scratch/a11y")"

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$window" >"$scratch/window.out" \
    2>"$scratch/window.err" &
pids+=($!)
for _ in $(seq 600); do grep -qx ready "$scratch/window.out" && break; sleep 0.05; done

status=0
/usr/bin/python3 "$reader" "$(basename "$window")" || status=1
# What was typed over AT-SPI reached the window's own field.
for _ in $(seq 600); do grep -qx 'lineEdit1 433.1250' "$scratch/window.out" && break; sleep 0.05; done
grep -qx 'lineEdit1 433.1250' "$scratch/window.out" ||
    { echo "FAIL: the window's lineEdit1 never held 433.1250"; status=1; }
if [ $status -ne 0 ]; then
    echo "-- the window's output"; cat "$scratch/window.out" "$scratch/window.err"
    echo "reproduce: ctest -R window_screen_reader --output-on-failure"
fi
exit $status
