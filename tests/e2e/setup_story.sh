#!/usr/bin/env bash
# What the set-up scripts (scripts/deps.sh) take for installed: a package
# removed with its configuration files left is missing, as one never
# installed is; an installed or held one, or a program of that name, is not.
# dpkg reads a database of the story's own, so the machine's is untouched.
. "$(dirname "$0")/lib.sh"
e2e_need dpkg-query
source=${QUENLOR_SOURCE:?QUENLOR_SOURCE must name the source tree}

db=$(e2e_tmpdir)
mkdir -p "$db/info" "$db/updates"
: >"$db/available"
entry() {
    printf 'Package: %s\nStatus: %s\nVersion: 1\nArchitecture: all\n' "$1" "$2"
    printf 'Maintainer: nobody <nobody@example.invalid>\nDescription: a package of the story\n\n'
}
{
    entry quenlor-story-installed "install ok installed"
    entry quenlor-story-held "hold ok installed"
    entry quenlor-story-removed "deinstall ok config-files"
} >"$db/status"

missing=$(DPKG_ADMINDIR=$db bash -c '. "$1/scripts/deps.sh"; shift; _missing_packages "$@"' _ "$source" \
    quenlor-story-installed quenlor-story-held quenlor-story-removed quenlor-story-never bash | tr '\n' ' ')
e2e_expect_eq "missing" "$missing" "quenlor-story-removed quenlor-story-never "
e2e_pass
