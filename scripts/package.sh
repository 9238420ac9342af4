#!/usr/bin/env bash
# Builds the Debian package quenlor-config_<version>_<arch>.deb from the tree:
# the packaged build (scripts/packageflags.sh) in build-package/ (or
# QUENLOR_BUILD), installed under /usr into a staging root, programs
# stripped, manual pages and changelog compressed, dependencies computed by
# dpkg-shlibdeps, then checked with lintian, which must report no error.
# The package goes into the top of the tree, or into the directory given.
#   scripts/package.sh [OUTPUT-DIR]
set -euo pipefail
umask 022
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLOR_BUILD:-$top/build-package}
out=$(mkdir -p "${1:-$top}" && cd "${1:-$top}" && pwd)
. "$top/scripts/deps.sh"
. "$top/scripts/packageflags.sh"
need_packages dpkg-dev lintian

package=quenlor-config
maintainer=${QUENLOR_MAINTAINER:-"quenlor-config maintainers <maintainers@quenlor.example>"}
# The tree's last commit dates the changelog and every file, so that the same
# tree gives the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}

# A line per stage: the build alone takes a while.
echo "Configuring the packaged build in $build ..."
package_flags
cmake -S "$top" -B "$build" "${package_args[@]}" -DQUENLOR_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
echo "Compiling the editor, the help compiler and the help file ..."
cmake --build "$build" -j"$(nproc)" --target quenlor-config quenlor-helpc quenlor_help_file >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")-1
arch=$(dpkg --print-architecture)
deb=$out/${package}_${version}_${arch}.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
echo "Installing into a staging root, stripped ..."
DESTDIR=$root cmake --install "$build" --strip >/dev/null

# As dh_strip: the compiler's .comment section goes too.
for program in "$root"/usr/bin/*; do
  objcopy --remove-section=.comment "$program"
done
doc=$root/usr/share/doc/$package
gzip -9n "$root"/usr/share/man/man1/*.1
cp "$top/docs/debian/copyright" "$doc/copyright"
cat >"$work/changelog" <<END
$package ($version) unstable; urgency=medium

  * Package built from the source tree.

 -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")
END
gzip -9n <"$work/changelog" >"$doc/changelog.Debian.gz"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root"/usr/bin/*

echo "Computing the dependencies with dpkg-shlibdeps ..."
# dpkg-shlibdeps wants a source package's control file to read.
mkdir -p "$work/src/debian" "$root/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$root"/usr/bin/* | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

cat >"$root/DEBIAN/control" <<END
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Suggests: bash-completion
Section: admin
Priority: optional
Description: full-screen configuration editor of the Quenlor host
 Quenlor is a communications host that answers modem calls. This editor
 shows its settings in one form, with pick-lists for the settings that
 take a few values, a dialog for the address and IRQ of COM3 and COM4, and
 context help on F1, and writes the twelve-line settings file qlconfig.
 .
 It also shows, checks and changes the settings from the command line,
 for scripts and for many hosts at once. The package holds the help
 compiler, quenlor-helpc, too, and the Ansible collection quenlor.config
 (modules qlconfig and qlconfig_info) on Ansible's default collection path.
END
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Every file, older ones too: the install keeps the tree's own dates, which
# differ from one checkout to the next.
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Built $deb"

# lintian's findings are shown; an error fails the build.
echo "Checking it with lintian ..."
lintian "$deb" 2>&1 | grep -v '^running with root privileges' | tee "$work/lintian" || true
if grep -q '^E: ' "$work/lintian"; then
  echo "lintian reports errors" >&2
  exit 1
fi

# The Ansible collection's own tarball, for ansible-galaxy collection install
# where the package is not used; its version is the package's.
collection=$top/ansible/ansible_collections/quenlor/config
galaxy_version=$(sed -n 's/^version: *//p' "$collection/galaxy.yml")
if [ "$galaxy_version" != "${version%-1}" ]; then
  echo "galaxy.yml says version $galaxy_version, the program ${version%-1}" >&2
  exit 1
fi
need_packages ansible-core
ANSIBLE_HOME=$work/ansible-home ansible-galaxy collection build --force --output-path "$out" "$collection" >/dev/null
echo "Built $out/quenlor-config-$galaxy_version.tar.gz"
