#!/usr/bin/env bash
# The tmx9.radio collection as operators run it: real playbooks with ansible-playbook against an
# inventory of three hosts, two through the local connection and one through ssh to an sshd of
# this test's own on 127.0.0.1, each host with its own simulated radios. Everything Ansible, ssh
# and tmx9ctl write goes to the scratch folder.
#   check_playbooks.sh TMX9CTL TMX9_SIM COLLECTIONS_DIR PROFILE
set -euo pipefail
tmx9ctl=$1
sim=$2
collections=$3
profile=$4
. "$(dirname "$0")/../support/radios.sh"
skip() { echo "SKIP: $*"; exit 77; }
command -v ansible-playbook >/dev/null || fail "ansible-playbook missing: scripts/deps.sh test installs it"

export HOME=$scratch/home XDG_DATA_HOME=$scratch/data ANSIBLE_HOME=$scratch/ansible
export ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_LOCAL_TEMP=$scratch/ansible/tmp
export ANSIBLE_REMOTE_TEMP=$scratch/remote-tmp ANSIBLE_SSH_CONTROL_PATH_DIR=$scratch/ansible/cp
export ANSIBLE_COLLECTIONS_PATH=$collections ANSIBLE_NOCOLOR=1
ANSIBLE_CALLBACK_PLUGINS=$(cd "$(dirname "$0")" && pwd)/callback
export ANSIBLE_CALLBACK_PLUGINS ANSIBLE_CALLBACKS_ENABLED=report
export ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PIPELINING=1 ANSIBLE_SSH_ARGS="-o ControlMaster=no"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$ANSIBLE_LOCAL_TEMP" "$ANSIBLE_REMOTE_TEMP"
: >"$ANSIBLE_CONFIG"
cd "$scratch"

# The sshd for the third host: throw-away keys, 127.0.0.1 only, this user's key only.
keys=$scratch/ssh
mkdir -m 700 "$keys"
ssh-keygen -q -t ed25519 -N '' -f "$keys/host" && ssh-keygen -q -t ed25519 -N '' -f "$keys/user"
cp "$keys/user.pub" "$keys/authorized_keys"
sshd_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$keys/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $sshd_port
HostKey $keys/host
AuthorizedKeysFile $keys/authorized_keys
AllowUsers $(id -un)
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PidFile $keys/sshd.pid
PrintMotd no
PrintLastLog no
EOF
sshd=$(command -v sshd || echo /usr/sbin/sshd)
[ -x "$sshd" ] || skip "no sshd (openssh-server): scripts/deps.sh test installs it"
# Root's sshd wants its privilege separation folder, which a booted system makes.
[ "$(id -u)" -ne 0 ] || [ -d /run/sshd ] || mkdir -m 755 /run/sshd
"$sshd" -t -f "$keys/sshd_config" 2>"$keys/check.log" || skip "sshd refuses its config: $(cat "$keys/check.log")"
"$sshd" -D -e -f "$keys/sshd_config" 2>"$keys/sshd.log" &
radios+=($!)
ssh_options="-F /dev/null -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes -o BatchMode=yes"
for _ in $(seq 300); do
    # shellcheck disable=SC2086
    ssh $ssh_options -i "$keys/user" -p "$sshd_port" "$(id -un)@127.0.0.1" true 2>/dev/null && break
    kill -0 "${radios[-1]}" 2>/dev/null || skip "sshd did not start: $(cat "$keys/sshd.log")"
    sleep 0.1
done
# shellcheck disable=SC2086
ssh $ssh_options -i "$keys/user" -p "$sshd_port" "$(id -un)@127.0.0.1" true ||
    fail "no login through the test's sshd: $(cat "$keys/sshd.log")"

# Two radios a host, each logging what it receives; one more at south that never answers.
start_logged() { # NAME [OPTIONS...]
    local name=$1
    shift
    "$sim" --link "$scratch/$name" --log "$scratch/$name.log" "$@" >/dev/null 2>&1 &
    radios+=($!)
    for _ in $(seq 300); do [ -L "$scratch/$name" ] && return; sleep 0.05; done
    fail "the simulated radio $name did not start"
}
n=0
for host in north south east; do
    for i in 1 2; do
        n=$((n + 1))
        start_logged "$host$i" --serial-number "SN000$n"
    done
    mkdir -p "$scratch/backups/$host"
done
start_logged south-silent --silent

# A profile per site: the example with its own channel, and east's as variables.
python3 - "$profile" "$scratch" <<'EOF'
import json, sys
profile = json.load(open(sys.argv[1]))
for key in ('serialNumber', 'firmwareVersion'):
    profile.pop(key)
for site, channel in (('north', '3'), ('south', '5')):
    json.dump(dict(profile, currentChannel=channel), open('%s/%s.json' % (sys.argv[2], site), 'w'))
json.dump(dict(profile, currentChannel='7', power='L'), open(sys.argv[2] + '/east.json', 'w'))
json.dump(dict(profile, power='L', frequencies=['430.0000'] + profile['frequencies'][1:]),
          open(sys.argv[2] + '/changed.json', 'w'))
EOF
cat >inventory.yml <<EOF
all:
  vars:
    ansible_python_interpreter: /usr/bin/python3
    tmx9ctl: $tmx9ctl
    # ssh passes no environment: a sanitizer build's tmx9ctl gets its options this way too.
    radio_environment:
      TMX9CTL: $tmx9ctl
      ASAN_OPTIONS: "${ASAN_OPTIONS:-}"
      LSAN_OPTIONS: "${LSAN_OPTIONS:-}"
      UBSAN_OPTIONS: "${UBSAN_OPTIONS:-}"
  children:
    site_north:
      hosts:
        north: {ansible_connection: local, radios: ["$scratch/north1", "$scratch/north2"], backup_dir: "$scratch/backups/north", profile_file: "$scratch/north.json"}
    site_south:
      hosts:
        south: {ansible_connection: local, radios: ["$scratch/south1", "$scratch/south2"], backup_dir: "$scratch/backups/south", profile_file: "$scratch/south.json", silent_radio: "$scratch/south-silent"}
    site_east:
      hosts:
        east:
          ansible_host: 127.0.0.1
          ansible_port: $sshd_port
          ansible_user: $(id -un)
          ansible_ssh_private_key_file: $keys/user
          ansible_ssh_common_args: "$ssh_options"
          ansible_remote_tmp: $scratch/remote-tmp
          radios: ["$scratch/east1", "$scratch/east2"]
          backup_dir: "$scratch/backups/east"
          radio_settings: $(cat "$scratch/east.json")
EOF
cat >radios.yml <<'EOF'
- name: Every radio holds its site's profile
  hosts: all
  gather_facts: false
  environment: "{{ radio_environment }}"
  tasks:
    - name: The radio holds the profile
      tmx9.radio.config:
        port: "{{ item }}"
        profile: "{{ profile_file if radio_settings is not defined else omit }}"
        settings: "{{ radio_settings | combine(settings_change | default({})) if radio_settings is defined else omit }}"
        backup_dir: "{{ backup_dir }}"
      loop: "{{ radios + ([silent_radio] if (with_silent | default(false) | bool) and silent_radio is defined else []) }}"
EOF
cat >info.yml <<'EOF'
- name: What the radios hold
  hosts: all
  gather_facts: false
  environment: "{{ radio_environment }}"
  tasks:
    - name: Read the radios
      tmx9.radio.config_info:
        ports: "{{ radios }}"
        tmx9ctl: "{{ tmx9ctl }}"
EOF

# play NAME ARGUMENTS...: runs ansible-playbook: what it printed in NAME.out, its report in
# NAME.json; the radios' logs are marked first, so that judge sees only what this run sent.
play() {
    local name=$1
    shift
    for log in "$scratch"/*.log; do wc -l <"$log" >"$log.mark"; done
    TMX9_ANSIBLE_REPORT=$scratch/$name.json ansible-playbook "$@" >"$name.out" 2>&1 || true
    [ -s "$name.json" ] || fail "$name: ansible-playbook made no report: $(cat "$name.out")"
}
# judge NAME CHECK: a Python expression over `stats` (per host), `items` (per host, the loop's
# results) and `sent` (per radio, what reached it in this run); prints what failed.
judge() {
    python3 - "$scratch" "$1" "$2" <<'EOF' || fail "$2: $(cat "$scratch/$1.out")"
import glob, json, os, sys
scratch, name, check = sys.argv[1], sys.argv[2], sys.argv[3]
report = json.load(open('%s/%s.json' % (scratch, name)))
stats = report['stats']
items = {}
for task in report['tasks']:
    items.setdefault(task['host'], []).extend(task['result'].get('results', [task['result']]))
sent = {}
for log in glob.glob(scratch + '/*.log'):
    mark = int(open(log + '.mark').read())
    lines = open(log).read().splitlines()[mark:]
    sent[os.path.basename(log)[:-4]] = [l.split('  ')[-1] for l in lines if l.startswith('->')]
reads_only = lambda radio: sent[radio] and all(s == 'read request' for s in sent[radio])
text = open('%s/%s.out' % (scratch, name)).read()
profile = lambda host: {k: v for k, v in json.load(open('%s/%s.json' % (scratch, host))).items()}
if not eval(check):
    print('FAIL %s: %s\nstats: %s\nitems: %s\nsent: %s' % (
        name, check, stats, json.dumps(items, indent=1)[:6000], sent))
    sys.exit(1)
EOF
    echo "ok: $1: $2"
}
hosts="('north', 'south', 'east')"

# First run: every radio written, with its backup.
play first -i inventory.yml radios.yml
judge first "all(stats[h]['changed'] == 1 and stats[h]['failures'] == 0 for h in $hosts)"
judge first "all(i['changed'] and os.path.isfile(i['backup_file']) and i['backup_file'].startswith(scratch + '/backups/' + h + '/SN000') and i['verified'] for h in $hosts for i in items[h])"
judge first "all(any(s == 'parameter frame' for s in sent[h + n]) for h in $hosts for n in '12')"

# Second run, unchanged: nothing changed, and the radios were only read.
play second -i inventory.yml radios.yml
judge second "all(stats[h]['changed'] == 0 and stats[h]['failures'] == 0 and stats[h]['ok'] == 1 for h in $hosts)"
judge second "all(reads_only(h + n) for h in $hosts for n in '12')"

# An audit with another profile: the fields that would change, and still only reads.
play audit -i inventory.yml radios.yml --check --diff -e profile_file="$scratch/changed.json" \
    -e '{"settings_change": {"power": "H"}}'
judge audit "all(stats[h]['changed'] == 1 and stats[h]['failures'] == 0 for h in $hosts)"
judge audit "all(set(i['diff']['before']) >= {'power'} for h in $hosts for i in items[h])"
judge audit "all(set(i['diff']['after']) == {'power', 'frequencies[0]', 'currentChannel'} for h in ('north', 'south') for i in items[h])"
judge audit "text.count('before: $scratch/north1 (radio)') == 1 and all(text.count('\"%s\": ' % k) >= 8 for k in ('power', 'frequencies[0]', 'currentChannel'))"
judge audit "all(reads_only(h + n) for h in $hosts for n in '12')"

# One radio that does not answer: its host fails with tmx9ctl's message, the others finish.
play silent -i inventory.yml radios.yml -e with_silent=true
judge silent "stats['south']['failures'] == 1 and all(stats[h]['failures'] == 0 and stats[h]['ok'] == 1 for h in ('north', 'east'))"
judge silent "[i['status_word'] for i in items['south']] == ['success', 'success', 'no-answer'] and 'no answer within 3000 ms' in items['south'][2]['msg'] and items['south'][2]['msg'].startswith(scratch + '/south-silent: ')"
judge silent "not sent['south-silent'] or reads_only('south-silent')"

# What the first run left, as config_info reads it back.
play info -i inventory.yml info.yml
judge info "all(stats[h]['failures'] == 0 for h in $hosts)"
judge info "all([r['port'] for r in items[h][0]['radios']] == [scratch + '/' + h + n for n in '12'] for h in $hosts)"
judge info "all(all(r['configuration'][k] == v for k, v in profile(h).items()) and r['serial_number'].startswith('SN000') and r['firmware_version'] for h in $hosts for r in items[h][0]['radios'])"
echo "all rows passed"
