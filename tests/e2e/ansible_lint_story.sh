#!/usr/bin/env bash
# ansible-lint (Debian's) passes on the collection's example playbooks, its
# argument check loading the collection's own modules. Offline.
. "$(dirname "$0")/lib.sh"

e2e_need ansible-lint
source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source directory}
home=$(e2e_tmpdir)
: >"$home/ansible.cfg"  # no configuration of this machine's
# ansible-lint finds collections in the parent of the path it is given, so
# the path names ansible_collections itself, which Ansible takes as well.
(cd "$source/ansible/ansible_collections/quenlor/config/examples" &&
    HOME=$home XDG_CACHE_HOME=$home/.cache ANSIBLE_HOME=$home/.ansible ANSIBLE_CONFIG=$home/ansible.cfg \
        ANSIBLE_COLLECTIONS_PATH="$source/ansible/ansible_collections" \
        ansible-lint --offline --nocolor --strict playbook.yml template.yml) >"$home/lint.log" 2>&1 </dev/null ||
    { cat "$home/lint.log"; e2e_fail "ansible-lint finds faults in the examples"; }
# A module it cannot load is only a warning, and its options go unchecked.
if grep -q "Unable to" "$home/lint.log"; then
    cat "$home/lint.log"
    e2e_fail "ansible-lint did not load the collection's modules"
fi
e2e_pass
