#!/usr/bin/env bash
# What tmx9ctl and tmx9-sim save, on a full disk and onto device nodes, against simulated radios:
# a file is saved whole or left as it was, and a node is written, never replaced. The disk is a
# small tmpfs in a mount namespace of the test's own, so no real disk fills and no real node is
# touched.
#   check_saving.sh TMX9CTL TMX9_SIM
set -euo pipefail
ctl=$(realpath "$1")
sim=$(realpath "$2")

if [ -z "${TMX9_PRIVATE_MOUNTS:-}" ]; then
    if ! why=$(unshare -m --propagation private true 2>&1); then
        echo "SKIP: no private mount namespace for a small disk (unshare -m: ${why:-refused})"
        exit 77
    fi
    TMX9_PRIVATE_MOUNTS=1 exec unshare -m --propagation private bash "$0" "$@"
fi

. "$(dirname "$0")/../support/radios.sh"
disk=$scratch/disk
mkdir "$disk"
mount -t tmpfs -o size=64k tmpfs "$disk"
trap 'umount -l "$disk"; cleanup' EXIT
export XDG_DATA_HOME=$disk/data
start_radio "$sim" "$scratch/radio"
port=$scratch/radio

# files_on_disk: the names in the tmpfs, to see that nothing half made stays behind.
files_on_disk() { (cd "$disk" && find . -type f | sort | tr '\n' ' '); }

# A good profile and a saved state, then a full disk.
"$ctl" read --port "$port" --out "$disk/radio.json" >/dev/null || fail "read --out on a free disk"
cp "$disk/radio.json" "$scratch/radio.json"
"$sim" --quiet --link "$scratch/saver" --save-state "$disk/state.json" >/dev/null \
    2>"$scratch/saver.err" &
saver=$!
radios+=("$saver")
for _ in $(seq 600); do [ -L "$scratch/saver" ] && break; sleep 0.05; done
[ -L "$scratch/saver" ] || fail "tmx9-sim --save-state did not start: $(cat "$scratch/saver.err")"
[ -s "$disk/state.json" ] || fail "tmx9-sim --save-state saved nothing at start"
cp "$disk/state.json" "$scratch/state.json"
dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || true
before=$(files_on_disk)

status=0
"$ctl" read --port "$port" --out "$disk/radio.json" >"$scratch/out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "cannot write $disk/radio.json: No space left on device" "$scratch/out" ||
    fail "read --out on a full disk: status $status, $(cat "$scratch/out")"
cmp -s "$disk/radio.json" "$scratch/radio.json" || fail "read --out on a full disk changed the file"
[ "$(files_on_disk)" = "$before" ] || fail "read --out on a full disk left $(files_on_disk)"

# A write whose backup cannot be kept sends nothing.
"$ctl" read --port "$port" --json >"$scratch/radio-before.json"
status=0
"$ctl" write --port "$port" "$(dirname "$0")/../../examples/profile.json" >"$scratch/out" 2>&1 ||
    status=$?
[ "$status" = 8 ] || fail "write with a full backup disk: status $status, $(cat "$scratch/out")"
"$ctl" read --port "$port" --json | cmp -s - "$scratch/radio-before.json" ||
    fail "write with a full backup disk changed the radio"
[ "$(files_on_disk)" = "$before" ] || fail "a backup on a full disk left $(files_on_disk)"

# tmx9-sim saves at exit: on a full disk it says so, with status 1, and keeps the old state.
kill -TERM "$saver"
status=0
wait "$saver" || status=$?
[ "$status" = 1 ] && grep -q "state.json: No space left on device" "$scratch/saver.err" ||
    fail "tmx9-sim --save-state on a full disk: status $status, $(cat "$scratch/saver.err")"
cmp -s "$disk/state.json" "$scratch/state.json" || fail "tmx9-sim on a full disk changed the state"
[ "$(files_on_disk)" = "$before" ] || fail "tmx9-sim on a full disk left $(files_on_disk)"
rm "$disk/filler"

# Device nodes and FIFOs are written, never replaced by a file.
mknod "$disk/null" c 1 3
"$ctl" read --port "$port" --out "$disk/null" >/dev/null || fail "read --out onto a null device"
[ -c "$disk/null" ] || fail "read --out replaced the null device"
mkfifo "$disk/fifo"
status=0
"$ctl" read --port "$port" --out "$disk/fifo" >"$scratch/out" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "no program reads" "$scratch/out" ||
    fail "read --out onto a FIFO with no reader: status $status, $(cat "$scratch/out")"
# The reader is there before the write; it holds the FIFO open for writing too, so it is read
# for the profile's length rather than to its end.
exec 3<>"$disk/fifo"
"$ctl" read --port "$port" --out "$disk/fifo" >/dev/null || fail "read --out onto a FIFO"
timeout 30 head -c "$(stat -c %s "$scratch/radio.json")" <&3 >"$scratch/from-fifo" || true
exec 3<&-
[ -p "$disk/fifo" ] || fail "read --out replaced the FIFO"
cmp -s "$scratch/from-fifo" "$scratch/radio.json" || fail "the FIFO's reader got no profile"

# The standard output, a pipe here: the profile alone, as --json gives it.
"$ctl" read --port "$port" --out /dev/stdout 2>&1 | cat >"$scratch/piped" ||
    fail "read --out /dev/stdout through a pipe: $(cat "$scratch/piped")"
cmp -s "$scratch/piped" "$scratch/radio.json" || fail "read --out /dev/stdout: $(cat "$scratch/piped")"

echo "full disk: files kept whole; device nodes and FIFOs written, not replaced; /dev/stdout piped"
