#!/usr/bin/env bash
# Measures the collection's qlconfig module beside a template playbook on the
# same local host directories: the first run (every host changed) and the
# second (none changed), the median of a few runs each, and the module's
# second run over the template's, which should stay within 1.1.
#   scripts/bench-ansible.sh [--hosts N] [--runs N] [--forks N]
# It builds the program as the package does, in build-bench/ (QUENLOR_BUILD
# names another); QUENLOR_BIN names a program to use instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
hosts=50 runs=3 forks=5
while [ $# -gt 0 ]; do
  case $1 in
    --hosts) hosts=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --forks) forks=$2; shift 2 ;;
    *) echo "usage: $0 [--hosts N] [--runs N] [--forks N]" >&2; exit 2 ;;
  esac
done
. "$top/scripts/deps.sh"
need_packages ansible-core

program=${QUENLOR_BIN:-}
if [ -z "$program" ]; then
  . "$top/scripts/packageflags.sh"
  need_packages dpkg-dev
  build=${QUENLOR_BUILD:-$top/build-bench}
  package_flags
  cmake -S "$top" -B "$build" "${package_args[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target quenlor-config >/dev/null
  program=$build/quenlor-config
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seed" "$work/home"
"$program" -C "$work/seed" --set port=com2 rate=2400 >/dev/null 2>&1
: >"$work/ansible.cfg"
printf 'quenlor_password: Bench1234\n' >"$work/secret.yml"
{
  echo "[quenlor]"
  for i in $(seq "$hosts"); do
    echo "host$i ansible_connection=local host_dir=$work/hosts/host$i"
  done
  echo "[quenlor:vars]"
  echo "ansible_python_interpreter=$(command -v /usr/bin/python3 || command -v python3)"
} >"$work/inventory.ini"

# The same settings both ways: port, rate, modem string and password.
cat >"$work/module.yml" <<'EOF'
- name: With the module
  hosts: quenlor
  gather_facts: false
  tasks:
    - name: Port, rate, modem string and password
      quenlor.config.qlconfig:
        path: "{{ host_dir }}"
        settings: {port: COM1, rate: 9600, modem-init: ATZ}
        password: "{{ quenlor_password }}"
        executable: "{{ quenlor_config }}"
EOF
cp "$top/ansible/ansible_collections/quenlor/config/examples/qlconfig.j2" "$work/qlconfig.j2"
cat >"$work/template.yml" <<'EOF'
- name: With a template
  hosts: quenlor
  gather_facts: false
  tasks:
    - name: The whole qlconfig
      ansible.builtin.template:
        src: qlconfig.j2
        dest: "{{ host_dir }}/qlconfig"
        newline_sequence: '\r\n'
        mode: "0600"
        backup: true
        validate: "{{ quenlor_config }} --check %s"
      diff: false
EOF

fresh_hosts() {
  rm -rf "$work/hosts"
  mkdir -p "$work/hosts"
  for i in $(seq "$hosts"); do
    mkdir "$work/hosts/host$i"
    cp -p "$work/seed/qlconfig" "$work/hosts/host$i/"
  done
}
# Prints the seconds one run of the playbook takes; fails unless every host
# reports the number of changes wanted.
timed_play() {
  local book=$1 changed=$2 start end
  start=$(date +%s.%N)
  env HOME="$work/home" ANSIBLE_CONFIG="$work/ansible.cfg" ANSIBLE_NOCOLOR=1 \
    ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TMP="$work/remote-tmp" \
    ANSIBLE_COLLECTIONS_PATH="$top/ansible" ANSIBLE_FORKS="$forks" \
    ansible-playbook -i "$work/inventory.ini" -e "quenlor_config=$program" -e "@$work/secret.yml" \
    -e quenlor_port=COM1 -e quenlor_rate=9600 -e quenlor_modem_init=ATZ \
    "$work/$book.yml" >"$work/play.log" 2>&1 </dev/null || { cat "$work/play.log" >&2; exit 1; }
  end=$(date +%s.%N)
  local hosts_changed
  hosts_changed=$(grep -c "changed=$changed " "$work/play.log" || true)
  [ "$hosts_changed" -eq "$hosts" ] ||
    { cat "$work/play.log" >&2; echo "$book: $hosts_changed of $hosts hosts with changed=$changed" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for book in module template; do : >"$work/$book.first"; : >"$work/$book.second"; done
for run in $(seq "$runs"); do
  for book in module template; do
    fresh_hosts
    timed_play "$book" 1 >>"$work/$book.first"
    timed_play "$book" 0 >>"$work/$book.second"
  done
done

echo "Ansible on $hosts local host directories, $forks forks, median of $runs runs (seconds):"
printf '%-10s %8s %8s\n' "" first second
for book in module template; do
  printf '%-10s %8.2f %8.2f\n' "$book" "$(median <"$work/$book.first")" "$(median <"$work/$book.second")"
done
awk -v m="$(median <"$work/module.second")" -v t="$(median <"$work/template.second")" \
  'BEGIN { printf "second run, module over template: %.2fx (target: at most 1.10x)\n", m / t }'
