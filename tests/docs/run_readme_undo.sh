#!/usr/bin/env bash
# Runs the undo recipes as written, on this build: the README's "Undo a write" commands and those
# of tmx9ctl's manual (docs/tmx9ctl.md, "Undoing a write"). HOME is a scratch folder and a
# simulated radio stands in for /dev/ttyUSB0. Each recipe must put the radio back as it was, even
# when the radio was read again after the write.
#   run_readme_undo.sh SOURCE_DIR TMX9CTL TMX9_SIM
set -euo pipefail
source=$(cd "$1" && pwd)
bin=$(cd "$(dirname "$2")" && pwd)
sim=$3
. "$(dirname "$0")/readme_commands.sh"
. "$(dirname "$0")/../support/radios.sh"

mapfile -t commands < <(readme_commands "$source/README.md" "When something goes wrong/Undo a write" |
    sed -e "s|/dev/ttyUSB0|$scratch/ttyUSB0|g")
[ ${#commands[@]} -eq 3 ] || fail "expected three commands, got ${#commands[@]}"
mapfile -t manual < <(readme_commands "$source/docs/tmx9ctl.md" "Undoing a write" |
    sed -e "s|/dev/ttyUSB0|$scratch/ttyUSB0|g")
[ ${#manual[@]} -eq 2 ] || fail "expected two commands in the manual, got ${#manual[@]}"
export HOME=$scratch/home PATH="$bin:$PATH"
unset XDG_DATA_HOME
logs=$HOME/.local/share/tmx9-config/logs
mkdir -p "$logs" "$scratch/work"
cd "$scratch/work"

start_radio "$sim" "$scratch/ttyUSB0"
port=$scratch/ttyUSB0
run() { "$@" >out.txt 2>&1 || fail "$*: $(cat out.txt)"; }

run tmx9ctl read --port "$port" --json
cp out.txt before.txt
# From a backup: the write keeps what the radio held; the first command puts it back. An earlier
# backup dated ahead (a clock that ran fast) must not be taken for the newest.
backups=$HOME/.local/share/tmx9-config/backups
mkdir -p "$backups"
cp "$source/examples/profile.json" "$backups/SN0001-000001-20991231T000000.000Z.json"
# Nor a backup of another radio whose serial number begins with this one's.
cp "$source/examples/profile.json" "$backups/SN0001-2-000009-20991231T000000.000Z.json"
run tmx9ctl write --port "$port" "$source/examples/profile.json"
run tmx9ctl read --port "$port" --json
cmp -s out.txt before.txt && fail "the example profile changed nothing"
run bash -c "${commands[0]}"
run tmx9ctl read --port "$port" --json
cmp out.txt before.txt || fail "the backup did not put the radio back"

# From the log of a window session: it read the radio when it opened the port, wrote, then read
# again (Read Config). tmx9ctl runs give its traffic, laid out as the window writes its log.
session() {
    echo "-- tmx9-config 0.0.2"
    echo "-- started 2026-12-10 12:00:00 UTC; times are milliseconds since then"
    echo "-- opened $port at 115200 baud"
    grep -hE '^(->|<-) ' "$@"
    echo "-- closed $port"
}
run tmx9ctl read --port "$port" --trace opened.txt
run tmx9ctl write --port "$port" --no-backup --trace wrote.txt "$source/examples/profile.json"
run tmx9ctl read --port "$port" --trace again.txt
session opened.txt wrote.txt again.txt >"$logs/20261210-120000-000-1-0001.log"
# A later session that only read is not the one that wrote: --before-write refuses it.
session again.txt >"$logs/20261210-130000-000-1-0001.log"
if bash -c "${commands[1]}" >out.txt 2>&1; then fail "a log without a write was taken"; else status=$?; fi
[ $status -eq 2 ] && grep -q "no write to the radio" out.txt || fail "status $status: $(cat out.txt)"
rm "$logs/20261210-130000-000-1-0001.log"
run bash -c "${commands[1]}"
run bash -c "${commands[2]}"
run tmx9ctl read --port "$port" --json
cmp out.txt before.txt || fail "the window's log did not put the radio back"

# From the trace of a tmx9ctl write, its verification the last read in it.
run tmx9ctl write --port "$port" --trace trace.txt "$source/examples/profile.json"
rm before.json
run bash -c "${manual[0]}"
run bash -c "${manual[1]}"
run tmx9ctl read --port "$port" --json
cmp out.txt before.txt || fail "the trace of a write did not put the radio back"
echo "the README's and the manual's ways to undo a write put the radio back"
