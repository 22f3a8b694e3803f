#!/usr/bin/env bash
# The tmx9.radio collection as Ansible's own tools take it: ansible-galaxy builds its tarball with
# both modules and their shared code, and ansible-doc reads each module's documentation.
#   check_collection.sh COLLECTION_DIR VERSION
set -euo pipefail
collection=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME=$scratch/home ANSIBLE_HOME=$scratch/ansible ANSIBLE_LOCAL_TEMP=$scratch/ansible/tmp
ANSIBLE_COLLECTIONS_PATH=$(cd "$collection/../../.." && pwd)
export ANSIBLE_CONFIG=$scratch/ansible.cfg ANSIBLE_COLLECTIONS_PATH
mkdir -p "$HOME"
: >"$ANSIBLE_CONFIG"

cd "$scratch"
ansible-galaxy collection build "$collection" >"$scratch/build.log" 2>&1 || fail "ansible-galaxy: $(cat "$scratch/build.log")"
tarball=tmx9-radio-$version.tar.gz
[ -f "$tarball" ] || fail "no $tarball: $(cat "$scratch/build.log")"
listed=$(tar -tzf "$tarball")
for file in MANIFEST.json FILES.json README.md plugins/modules/config.py \
    plugins/modules/config_info.py plugins/module_utils/tmx9ctl.py; do
    grep -qx "$file" <<<"$listed" || fail "$tarball lacks $file"
done
for module in config config_info; do
    docs=$(ansible-doc "tmx9.radio.$module" 2>&1) || fail "ansible-doc tmx9.radio.$module: $docs"
    grep -q "tmx9ctl" <<<"$docs" || fail "ansible-doc tmx9.radio.$module: $docs"
done
echo "$tarball built; ansible-doc reads both modules"
