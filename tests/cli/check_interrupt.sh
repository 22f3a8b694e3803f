#!/usr/bin/env bash
# Ctrl-C and SIGTERM in the middle of a write to two slow simulated radios: tmx9ctl sends no frame
# after the signal, says for each radio where it was left and names its backup, closes its trace,
# and ends with the shell's status for the signal.
#   check_interrupt.sh TMX9CTL TMX9_SIM PROFILE
set -euo pipefail
ctl=$(realpath "$1")
sim=$(realpath "$2")
. "$(dirname "$0")/../support/radios.sh"
export XDG_DATA_HOME=$scratch/data
# A new serial rate makes the write two passes with a read-back between them, which a paced radio
# answers slowly: the signal lands while the first pass is written or read back.
sed 's/"serialBaud": "115200"/"serialBaud": "9600"/' "$3" >"$scratch/profile.json"
# Background jobs of a script ignore SIGINT unless they are jobs of their own.
set -m

# frames LOG [TAG]: the bytes of each line sent to the radio, from its log or from tmx9ctl's trace.
frames() {
    grep -E "^->.*${2:+  \[$2\]}$" "$1" | sed -E 's/^->\s+[0-9.]+ ms  (([0-9A-F]{2} )*[0-9A-F]{2})  .*/\1/' || true
}

for row in "INT 130" "TERM 143"; do
    read -r signal status <<<"$row"
    ports=()
    for i in 1 2; do
        port=$scratch/$signal-radio$i
        "$sim" --link "$port" --pace 2400 --log "$port.log" >/dev/null 2>&1 &
        radios+=($!)
        ports+=("$port")
    done
    for port in "${ports[@]}"; do
        for _ in $(seq 600); do [ -L "$port" ] && break; sleep 0.05; done
        [ -L "$port" ] || fail "the simulated radio at $port did not start"
    done
    trace=$scratch/$signal.trace
    "$ctl" write --port "${ports[0]}" --port "${ports[1]}" --trace "$trace" \
        "$scratch/profile.json" >"$scratch/out" 2>"$scratch/err" &
    ctlpid=$!
    for _ in $(seq 600); do grep -q "  parameter frame  " "$trace" 2>/dev/null && break; sleep 0.05; done
    grep -q "  parameter frame  " "$trace" || fail "SIG$signal: no write frame went out"
    # A backup's line comes as soon as it is saved, while the write still runs.
    for _ in $(seq 600); do grep -q ": backup saved to " "$scratch/out" && break; sleep 0.05; done
    grep -q ": backup saved to " "$scratch/out" && kill -0 "$ctlpid" 2>/dev/null ||
        fail "SIG$signal: no backup line while the write ran"
    kill -"$signal" "$ctlpid"
    got=0
    wait "$ctlpid" || got=$?
    what="SIG$signal: $(cat "$scratch/out" "$scratch/err")"
    [ "$got" = "$status" ] || fail "status $got, not $status; $what"

    partWritten=0
    for port in "${ports[@]}"; do
        backup=$(sed -n "s|^$port: backup saved to ||p" "$scratch/out")
        [ -f "$backup" ] || fail "no backup line for $port; $what"
        line=$(grep "^$port: interrupted " "$scratch/err") || fail "no line for $port; $what"
        [ "$(grep -c "^$port: " "$scratch/err")" = 1 ] || fail "more than one line for $port; $what"
        grep -qF "$backup" <<<"$line" || fail "the line of $port does not name its backup; $what"
        # Every line the radio heard is one the trace says was sent, and no more came after the
        # stop was noted.
        for _ in $(seq 600); do
            [ "$(frames "$port.log" | wc -l)" -ge "$(frames "$trace" "$port" | wc -l)" ] && break
            sleep 0.05
        done
        [ "$(frames "$port.log")" = "$(frames "$trace" "$port")" ] ||
            fail "$port heard other than the trace says was sent; $what"
        sed -n "\|^-- $port: stopped: |,\$p" "$trace" | grep -q "^->.*\[$port\]$" &&
            fail "a frame went to $port after it stopped; $what"
        # The frames of the first pass the radio heard are those the line counts.
        if [[ $line =~ after\ frame\ ([0-9]+)\ of\ 6\ of\ the\ first\ pass ]]; then
            heard=$(grep -E "^->" "$port.log" | grep -vc "  read request$" || true)
            [ "$heard" = "${BASH_REMATCH[1]}" ] ||
                fail "$port heard $heard write frames, its line says ${BASH_REMATCH[1]}; $what"
            grep -q "part-written" <<<"$line" || fail "$port is not said part-written; $what"
            partWritten=$((partWritten + 1))
        else
            grep -q "the radio is untouched" <<<"$line" || fail "$port left unsaid; $what"
        fi
    done
    [ "$partWritten" -ge 1 ] || fail "no radio was interrupted mid-write; $what"
    grep -q "^-- SIG$signal: no new frame goes out" "$trace" || fail "the trace misses the signal"
    [ "$(tail -n 1 "$trace")" = "-- exit status $status" ] || fail "the trace ends $(tail -n 1 "$trace")"
done
echo "PASS"
