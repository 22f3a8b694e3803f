#!/usr/bin/env bash
# No output of tmx9ctl or tmx9-sim may name an input, and no port may be given twice, by an alias
# only the file system knows: a bind mount of a folder or of a port, a second device node of a
# terminal.
# Runs in a private mount namespace, so that its mounts and nodes go with it.
#   check_aliases.sh TMX9CTL TMX9_SIM PROFILE
set -uo pipefail
if [ -z "${TMX9_ALIASES_NAMESPACE:-}" ]; then
    if ! reason=$(unshare -m --propagation private true 2>&1); then
        echo "SKIP: no private mount namespace: ${reason:-unshare failed}"
        exit 77
    fi
    TMX9_ALIASES_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
ctl=$1 sim=$2 example=$3
# shellcheck source=tests/support/radios.sh
. "$(dirname "$0")/../support/radios.sh"
# The mounts go before the scratch folder, which rm would otherwise walk twice and leave behind.
trap 'umount "$scratch/nodes/bound" "$scratch/nodes" "$scratch/bound" 2>/dev/null; cleanup' EXIT

# refused WHAT EXPECTED ARGUMENTS...: tmx9ctl gives up with a usage error that says EXPECTED.
refused() {
    local what=$1 expected=$2 status
    shift 2
    "$ctl" "$@" >"$scratch/out" 2>"$scratch/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$what: status $status, not 1: $(cat "$scratch/err")"
    grep -qF -- "$expected" "$scratch/err" || fail "$what: \"$expected\" not in: $(cat "$scratch/err")"
    [ -s "$scratch/out" ] && fail "$what: wrote to standard output"
    echo "ok: $what"
}

# sim_refused WHAT EXPECTED ARGUMENTS...: tmx9-sim gives up at once, saying EXPECTED.
sim_refused() {
    local what=$1 expected=$2
    shift 2
    # One that is not refused serves until it is stopped.
    timeout 30 "$sim" "$@" >"$scratch/out" 2>"$scratch/err"
    [ $? -eq 124 ] && fail "$what: tmx9-sim ran"
    grep -qF -- "$expected" "$scratch/err" || fail "$what: \"$expected\" not in: $(cat "$scratch/err")"
    echo "ok: $what"
}

mkdir "$scratch/data" "$scratch/bound" "$scratch/nodes"
mount --bind "$scratch/data" "$scratch/bound" || fail "cannot bind-mount a folder"
mount -t tmpfs -o size=1m tmpfs "$scratch/nodes" || fail "cannot mount a tmpfs"
cp "$example" "$scratch/data/profile.json"
start_radio "$sim" "$scratch/radio"
pty=$(readlink -f "$scratch/radio")

refused "trace over the profile through a bind mount" "it would be written over" \
    check --port "$scratch/radio" --trace "$scratch/bound/profile.json" "$scratch/data/profile.json"
cmp -s "$example" "$scratch/data/profile.json" || fail "the profile was written over"
refused "out and trace, one new file through a bind mount" "it would be written over" \
    read --port "$scratch/radio" --trace "$scratch/data/new.txt" --out "$scratch/bound/new.txt"
[ -e "$scratch/data/new.txt" ] && fail "the new file was made"

sim_refused "tmx9-sim: its link in the place of the log it replays" "are the same file" \
    --replay "$scratch/data/profile.json" --link "$scratch/bound/profile.json"
[ -L "$scratch/data/profile.json" ] && fail "the replayed log was replaced by a link"
cmp -s "$example" "$scratch/data/profile.json" || fail "the replayed log was written over"
sim_refused "tmx9-sim: two outputs, one new file" "one output would overwrite the other" \
    --save-state "$scratch/data/state.json" --log "$scratch/bound/state.json"

read -r major minor < <(stat -L -c '%t %T' "$pty")
mknod "$scratch/nodes/second" c $((16#$major)) $((16#$minor)) || fail "cannot make a device node"
refused "a port and a second node of its terminal" "is given twice" \
    read --port "$scratch/radio" --port "$scratch/nodes/second"
touch "$scratch/nodes/bound"
mount --bind "$pty" "$scratch/nodes/bound" || fail "cannot bind-mount the port"
refused "a port and a bind mount of it" "is given twice" \
    read --port "$pty" --port "$scratch/nodes/bound"
