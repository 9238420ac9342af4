#!/usr/bin/env bash
# ansible-test integration on the collection's targets, on this machine's
# Python, against the built program (QUENLOR_BIN), found on the PATH as on a
# managed host.
#   QUENLOR_BIN=build/quenlor-config QUENLOR_SOURCE=. bash tests/ansible/integration.sh
set -euo pipefail
command -v ansible-test >/dev/null || { echo "SKIP: no ansible-test (Debian: ansible-core)"; exit 77; }
source=${QUENLOR_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
program=$(cd "$(dirname "${QUENLOR_BIN:?QUENLOR_BIN must name the built quenlor-config}")" && pwd)/$(basename "$QUENLOR_BIN")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tree=$work/ansible_collections/quenlor/config
mkdir -p "$tree" "$work/bin" "$work/home"
(cd "$source/ansible/ansible_collections/quenlor/config" &&
    tar --exclude=__pycache__ --exclude=tests/output -cf - .) | tar -xf - -C "$tree"
ln -s "$program" "$work/bin/quenlor-config"

python=$(sed -n '1s/^#! *//p' "$(command -v ansible-test)" | cut -d' ' -f1)
[ -x "$python" ] || python=$(command -v python3)
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
cd "$tree"
HOME=$work/home PATH=$work/bin:$PATH ANSIBLE_NOCOLOR=1 \
    ansible-test integration --python "$version" --color no </dev/null
