#!/usr/bin/env bash
# ansible-test sanity on the collection, on this machine's Python: every test
# that runs offline. The tests that would first download a virtual
# environment of pinned linters cannot run here and are skipped by name;
# validate-modules, ansible-doc, yamllint and runtime-metadata then run by
# hand on Debian's packages, as ansible-test would run them (import, pep8
# and pylint have no offline form here).
#   QUENLOR_SOURCE=. bash tests/ansible/sanity.sh
set -euo pipefail
command -v ansible-test >/dev/null || { echo "SKIP: no ansible-test (Debian: ansible-core)"; exit 77; }
source=${QUENLOR_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ansible-test wants the collection at ansible_collections/NAMESPACE/NAME and
# writes tests/output inside it: a copy, without what a test run left.
tree=$work/ansible_collections/quenlor/config
mkdir -p "$tree"
(cd "$source/ansible/ansible_collections/quenlor/config" &&
    tar --exclude=__pycache__ --exclude=tests/output -cf - .) | tar -xf - -C "$tree"

# The Python that ansible-test itself runs on.
python=$(sed -n '1s/^#! *//p' "$(command -v ansible-test)" | cut -d' ' -f1)
[ -x "$python" ] || python=$(command -v python3)
version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
downloads=(ansible-doc import pep8 pylint runtime-metadata validate-modules yamllint)
skips=()
for test in "${downloads[@]}"; do skips+=(--skip-test "$test"); done
echo "== ansible-test sanity --python $version (skipped, as they download: ${downloads[*]})"
(cd "$tree" && HOME=$work/home ansible-test sanity --python "$version" --color no "${skips[@]}") </dev/null

export ANSIBLE_COLLECTIONS_PATH=$work HOME=$work/home ANSIBLE_CONFIG=$work/ansible.cfg
: >"$work/ansible.cfg"
status=0
modules=$(cd "$tree" && ls plugins/modules/*.py)
echo "== validate-modules, by hand"
if ! "$python" -c 'import voluptuous' 2>/dev/null; then
    echo "validate-modules needs voluptuous (Debian: python3-voluptuous)" >&2
    exit 1
fi
validate=$("$python" -c 'import ansible_test, os; print(os.path.dirname(ansible_test.__file__))')/_util/controller/sanity/validate-modules/validate.py
# shellcheck disable=SC2086
(cd "$tree" && "$python" "$validate" --format json --arg-spec --collection ansible_collections/quenlor/config \
    --collection-version "$(sed -n 's/^version: *//p' galaxy.yml)" $modules) >"$work/validate.json" </dev/null ||
    { [ $? -eq 3 ] || status=1; }
if [ "$(cat "$work/validate.json")" != "{}" ]; then
    cat "$work/validate.json"
    status=1
fi
sanity=$(dirname "$(dirname "$validate")")
echo "== yamllint and runtime-metadata, by hand"
(cd "$tree" && { find . \( -name '*.yml' -o -name '*.yaml' \) -not -path './tests/output/*'; find plugins -name '*.py'; } |
    sed 's|^\./||' | "$python" "$sanity/yamllint/yamllinter.py") >"$work/yamllint.json" </dev/null || status=1
if ! grep -q '"messages": \[\]' "$work/yamllint.json"; then
    cat "$work/yamllint.json"
    status=1
fi
(cd "$tree" && "$python" "$sanity/code-smell/runtime-metadata.py" meta/runtime.yml) >"$work/runtime.txt" 2>&1 </dev/null ||
    status=1
if [ -s "$work/runtime.txt" ]; then
    cat "$work/runtime.txt"
    status=1
fi
echo "== ansible-doc, by hand: no warning or error for any module"
for module in $modules; do
    name=quenlor.config.$(basename "$module" .py)
    ansible-doc -t module "$name" >/dev/null 2>"$work/doc.err" </dev/null || status=1
    if [ -s "$work/doc.err" ]; then
        echo "ansible-doc $name:" >&2
        cat "$work/doc.err" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "sanity: every offline test passed"
exit $status
