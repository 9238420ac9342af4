#!/usr/bin/env bash
# ansible-lint (Debian's) passes on the collection's example playbooks, its
# argument check loading the collection's own modules; and as installed,
# with the one setting the collection's README gives, it checks a
# playbook's options against the module's. Offline.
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
echo "== the installed collection, with the one setting the README gives"
root=$(e2e_tmpdir)
DESTDIR=$root cmake --install "${QUENLOR_BUILD:?QUENLOR_BUILD must name the build directory}" --prefix /usr >/dev/null ||
    e2e_fail "cmake --install failed"
installed=$root/usr/share/ansible/collections/ansible_collections
[ -f "$installed/quenlor/config/plugins/modules/qlconfig.py" ] || e2e_fail "no collection in $installed"
play=$(e2e_tmpdir)
lint_installed() {
    (cd "$play" &&
        HOME=$home XDG_CACHE_HOME=$home/.cache ANSIBLE_HOME=$home/.ansible ANSIBLE_CONFIG=$home/ansible.cfg \
            ANSIBLE_COLLECTIONS_PATH=$installed ansible-lint --offline --nocolor --strict site.yml) \
        >"$home/lint.log" 2>&1 </dev/null
}
site() {
    printf -- '---\n- name: Quenlor hosts\n  hosts: all\n  gather_facts: false\n  tasks:\n'
    printf '    - name: Rate\n      quenlor.config.qlconfig:\n        path: /srv/quenlor\n'
    printf '        settings:\n          rate: 9600\n%s' "$1"
}
site "" >"$play/site.yml"
lint_installed || { cat "$home/lint.log"; e2e_fail "ansible-lint refuses a sound playbook"; }
! grep -q "Unable to" "$home/lint.log" || { cat "$home/lint.log"; e2e_fail "the installed module was not loaded"; }
site "        bogus_option: 1"$'\n' >"$play/site.yml"
lint_installed && { cat "$home/lint.log"; e2e_fail "ansible-lint passed an option the module does not take"; }
grep -q "args\[module\]" "$home/lint.log" && grep -q "bogus_option" "$home/lint.log" ||
    { cat "$home/lint.log"; e2e_fail "ansible-lint does not name the unknown option"; }
e2e_pass
