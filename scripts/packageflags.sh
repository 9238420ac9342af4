# Sourced by package.sh and bench.sh, so that the benchmark measures the build
# that is packaged. Sets package_args to the cmake arguments of that build:
# Release, with Debian's hardening flags as dpkg-buildflags gives them
# (fortify, stack protector, relro and now; PIE is the compiler's default),
# with their -O2 (the Release default of -O3 is kept out), and the lean
# runtime link. C flags too when asked ("package_flags c": the benchmark's
# floor is C); a build without C code would warn of them as unused.
package_flags() {
  local get="dpkg-buildflags --get" cppflags cflags cxxflags ldflags
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  # -ffile-prefix-map names the current directory: the top, so no path of
  # this machine ends up in the programs.
  cppflags=$(cd "$top" && $get CPPFLAGS)
  cflags=$(cd "$top" && $get CFLAGS)
  cxxflags=$(cd "$top" && $get CXXFLAGS)
  ldflags=$(cd "$top" && $get LDFLAGS)
  package_args=(
    -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG" "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags"
    "-DCMAKE_EXE_LINKER_FLAGS=$ldflags"
    -DQUENLOR_LEAN=ON -DQUENLOR_TESTS=OFF
  )
  if [ "${1:-}" = c ]; then
    package_args+=("-DCMAKE_C_FLAGS_RELEASE=-DNDEBUG" "-DCMAKE_C_FLAGS=$cppflags $cflags")
  fi
}
