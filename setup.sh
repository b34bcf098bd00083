#!/usr/bin/env bash
# Set-up for a fresh Debian 12 machine.
#   bash setup.sh run    installs what is missing, builds and starts Quorvanel
#   bash setup.sh test   installs what is missing, builds and runs every test, normally and
#                        under AddressSanitizer + UndefinedBehaviorSanitizer, then fuzzes
#                        every file reader for a few seconds (QV_FUZZ_SECONDS, default 5)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-image-formats-plugins liblcms2-dev
          libfontconfig-dev libfreetype-dev libgtest-dev libgmock-dev libgs-common
          fonts-liberation2 fonts-wqy-microhei qt6-translations-l10n xvfb xauth poppler-utils clang)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

configure() { # build-dir [extra cmake args]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# The sanitizers' settings for the tests and the fuzzers. Leaks are looked for; the few
# third-party allocations that LeakSanitizer takes for leaks are named, each with its reason,
# in tests/lsan.supp. Allocation stacks are taken in full (not by the fast unwinder, which
# stops at the first frame of a system library, and up to 128 frames: fontconfig's parsing of
# its nested configuration files alone takes about 30) so that those names can be matched.
# The runtime's own record of each thread's dynamic TLS (intercept_tls_get_addr) is off: for a
# TLS block that lies 16 bytes past a 4096-byte boundary it assumes the header of a glibc older
# than 2.25, takes the allocator's header before the block for that block's address and size,
# and LeakSanitizer's tracer then crashes scanning that range at the program's exit. With a
# newer glibc the record adds nothing to what is scanned: the loader allocates the TLS blocks,
# and LeakSanitizer scans what the loader allocates either way.
SANITIZER_ENV=(
  ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=128:intercept_tls_get_addr=0
  LSAN_OPTIONS="suppressions='$PWD/tests/lsan.supp'"
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
)

# Runs a command with a temporary folder of its own (TMPDIR) and fails when the command leaves
# anything there: a test or fuzzing run leaves the temporary folder as it found it.
with_own_temporary_folder() {
  local tmp rc=0
  tmp=$(mktemp -d)
  chmod 1777 "$tmp"   # open to every user, as the system's own is: some tests act as another user
  TMPDIR="$tmp" "$@" || rc=$?
  if [ -n "$(ls -A "$tmp")" ]; then
    echo "left in the temporary folder by: $*" >&2
    ls -lA "$tmp" >&2
    rc=1
  fi
  rm -rf "$tmp"
  return $rc
}

build() { # build-dir [extra cmake args]: everything, tests and benchmarks included
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

# Builds the fuzz targets (tests/fuzz) with clang's libFuzzer and runs each for a few seconds
# from its committed seeds, with its dictionary (tests/fuzz/<target>.dict) where it has one;
# a crash, a leak or another sanitizer report fails the run.
fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQV_FUZZ=ON -DQV_TESTS=OFF >/dev/null
  cmake --build build-fuzz --target qv_fuzz -j "$(nproc)"
  mkdir -p build-fuzz/artifacts
  local t corpus dict
  for t in fuzz_chart fuzz_preferences fuzz_texts fuzz_pagesetup fuzz_simulator_script; do
    corpus=$(mktemp -d)
    dict=()
    [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
    echo "fuzzing $t for ${QV_FUZZ_SECONDS:-5} s"
    with_own_temporary_folder env "${SANITIZER_ENV[@]}" \
      "build-fuzz/tests/fuzz/$t" -max_total_time="${QV_FUZZ_SECONDS:-5}" -timeout=10 "${dict[@]}" \
        -artifact_prefix="build-fuzz/artifacts/$t-" "$corpus" "tests/fuzz/seeds/$t" 2>"build-fuzz/$t.log" \
      || { tail -n 40 "build-fuzz/$t.log"; rm -rf "$corpus"; return 1; }
    grep -E '^Done' "build-fuzz/$t.log" || true
    rm -rf "$corpus"
  done
}

case "${1:-}" in
  run)
    install_missing
    # Only what the program needs: itself, the simulated instrument and its resources.
    configure build
    cmake --build build -j "$(nproc)" --target quorvanel qv_instrument_simulator quorvanel_resources
    exec ./build/Quorvanel/bin/quorvanel
    ;;
  test)
    install_missing
    build build -DQV_WERROR=ON
    with_own_temporary_folder env -C build QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    build build-asan -DQV_SANITIZE=ON
    with_own_temporary_folder env -C build-asan QT_QPA_PLATFORM=offscreen "${SANITIZER_ENV[@]}" \
      ctest --output-on-failure -j "$(nproc)"
    fuzz
    ;;
  *)
    echo "usage: bash setup.sh run|test" >&2
    exit 2
    ;;
esac
