# Sourced by run.sh and test.sh: installs what the build needs from Debian's
# packages when it can, and says exactly what to install when it cannot.
need_packages() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v pkg-config >/dev/null || missing+=(pkg-config)
  command -v make >/dev/null || missing+=(make)
  _installed libncurses-dev || missing+=(libncurses-dev)
  # Further needs are Debian package names (a program of that name counts too).
  missing+=($(_missing_packages "$@"))
  [ ${#missing[@]} -eq 0 ] && return 0
  _install_packages "${missing[@]}" && return 0
  echo "Missing packages. Install them first, as root:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
}

# The same for what a script can do without: installs the packages (or
# programs of that name) that are missing when it can; returns 1, with the
# line to run said, when one is still missing.
want_packages() {
  local missing=($(_missing_packages "$@"))
  [ ${#missing[@]} -eq 0 ] && return 0
  _install_packages "${missing[@]}" && return 0
  echo "Missing: ${missing[*]} (as root: apt-get install ${missing[*]})" >&2
  return 1
}

# The names among the arguments that are neither an installed package nor a
# program on the PATH.
_missing_packages() {
  local p
  for p in "$@"; do
    _installed "$p" || command -v "$p" >/dev/null || echo "$p"
  done
}

# The package is installed: dpkg -s also knows one removed with its
# configuration files left.
_installed() {
  case $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) in
    *" installed") return 0 ;;
    *) return 1 ;;
  esac
}

# As root with apt-get: installs the packages, updating the lists once if the
# first try fails.
_install_packages() {
  [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null || return 1
  echo "Installing from Debian's packages: $*"
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@" \
    || { apt-get update && DEBIAN_FRONTEND=noninteractive \
           apt-get install -y --no-install-recommends "$@"; } \
    || { echo "Could not install: $*" >&2; return 1; }
}
