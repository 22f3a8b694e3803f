#!/usr/bin/env bash
# Runs the shell commands of tmx9ctl's manual (docs/tmx9ctl.md) as written, with two simulated
# radios standing in for /dev/ttyUSB0 and /dev/ttyUSB1 (no port of this machine is touched), and
# checks that its exit status table and its reference are what tmx9ctl --help prints, the text the
# man page is made from.
#   run_readme_tmx9ctl.sh SOURCE_DIR TMX9CTL TMX9_SIM
set -euo pipefail
source=$(cd "$1" && pwd)
bin=$(cd "$(dirname "$2")" && pwd)
sim=$3
. "$(dirname "$0")/../support/radios.sh"
# Backups of what the manual's writes overwrite go here, never into the user's folder.
export XDG_DATA_HOME=$scratch/data

# "commands": the manual's shell blocks, comments cut; "statuses": its table rows "| N |";
# "reference": the text block of its Reference section; "json": the JSON examples, one a line.
section() {
    awk -v what="$1" '
        /^## / { reference = ($0 == "## Reference") }
        what == "json" && /^```json$/ { injson = 1; next }
        what == "json" && injson && /^```$/ { injson = 0; print ""; next }
        what == "json" { if (injson) printf "%s", $0; next }
        what == "reference" && reference && /^```text$/ { inblock = 1; next }
        what == "reference" && inblock && /^```$/ { inblock = 0; next }
        what == "reference" { if (inblock) print; next }
        /^```sh$/ { inblock = 1; next }
        /^```/ { inblock = 0; next }
        what == "commands" && inblock { sub(/[ \t]+#[ \t].*$/, ""); if ($0 != "") print }
        what == "statuses" && !inblock && /^\| [0-9]+ \|/ { print }
    ' "$source/docs/tmx9ctl.md"
}

for n in 0 1; do
    start_radio "$sim" "$scratch/ttyUSB$n"
done

mkdir "$scratch/work" && ln -s "$source/examples" "$scratch/work/examples" && cd "$scratch/work"
mapfile -t commands < <(section commands)
[ ${#commands[@]} -ge 1 ] || fail "no commands in docs/tmx9ctl.md"
for command in "${commands[@]}"; do
    [[ $command == "tmx9ctl "* ]] || fail "not a tmx9ctl command: $command"
    here=$(sed "s|/dev/ttyUSB\([01]\)\b|$scratch/ttyUSB\1|g" <<<"$command")
    [[ $here != */dev/* ]] || fail "would open a port of this machine: $command"
    # Without --port, detect would try every port of the machine.
    [[ $here != *" detect"* || $here == *--port* ]] || fail "would try the machine's ports: $command"
    PATH="$bin:$PATH" bash -c "$here" >out 2>&1 || fail "$command: $(cat out)"
done
grep -qE '^-> +[0-9]+\.[0-9]{3} ms  .*  read request$' trace.txt || fail "trace.txt: no read-back"

# The manual's JSON examples have the layout tmx9ctl prints: the same keys in each object, for a
# write, and for a check where a radio differs (its differences field by field).
"$bin/tmx9ctl" write --json --port "$scratch/ttyUSB0" --port "$scratch/ttyUSB1" \
    examples/profile.json >write.json 2>/dev/null || fail "write --json"
sed 's/"H"/"L"/' examples/profile.json >low.json
! "$bin/tmx9ctl" check --json --port "$scratch/ttyUSB0" --port "$scratch/ttyUSB1" low.json \
    >check.json 2>/dev/null || fail "check --json of radios that differ: status 0"
section json >examples.json
python3 - <<'EOF' || fail "the manual's JSON examples are not the layout tmx9ctl prints"
import json
def same(a, b):  # the same keys all the way down; an empty list is like any list
    if isinstance(a, dict) and isinstance(b, dict):
        return set(a) == set(b) and all(k == 'configuration' or same(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return not a or not b or same(a[0], b[0])
    return not isinstance(a, (dict, list)) and not isinstance(b, (dict, list))
printed = {d['command']: d for d in (json.load(open(f)) for f in ('write.json', 'check.json'))}
for example in (json.loads(line) for line in open('examples.json') if line.strip()):
    real = printed.pop(example['command'])
    assert set(example) == set(real), (set(example), set(real))
    for radio in example['radios']:
        assert all(same(radio, r) for r in real['radios']), '%s: %s against %s' % (
            example['command'], radio, real['radios'])
assert not printed, 'no example of %s' % list(printed)
EOF

help=$("$bin/tmx9ctl" --help | sed -n 's/^ *\([0-9]\+\)  \(.*\)$/| \1 | \2 |/p')
[ -n "$help" ] && [ "$(section statuses)" = "$help" ] ||
    fail "the manual's exit statuses are not those of tmx9ctl --help: $help"
diff <(section reference) <("$bin/tmx9ctl" --help) >&2 ||
    fail "the manual's reference is not tmx9ctl --help (the diff above: < manual, > --help)"
echo "${#commands[@]} commands of tmx9ctl's manual ran; its exit statuses and reference agree with --help"
