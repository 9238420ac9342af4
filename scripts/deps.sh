# Sourced by run.sh and test.sh: installs what the build needs from Debian's
# packages when it can, and says exactly what to install when it cannot.
need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v pkg-config >/dev/null || missing+=(pkg-config)
  command -v make >/dev/null || missing+=(make)
  dpkg -s libncurses-dev >/dev/null 2>&1 || missing+=(libncurses-dev)
  # Further needs are Debian package names (a program of that name counts too).
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || command -v "$p" >/dev/null || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing from Debian's packages: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
      || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; } \
      || { echo "Could not install: ${missing[*]}" >&2; exit 1; }
  else
    echo "Missing packages. Install them first, as root:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
