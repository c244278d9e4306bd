#!/usr/bin/env bash
# Loads this machine for a bounded time, for running a program test under
# heavy load beside it: copies of the reader-path program tests, each in an
# X server and session bus of its own, plus busy loops. Everything it starts
# ends after SECONDS (the test runs it started are cut off then).
#
#   tests/tools/load_burst.sh 240 6 10 &
#   ./scripts/test -R 'ReaderPathsProgram.TheHeading'
#
# Usage: load_burst.sh SECONDS [COPIES] [BUSY_LOOPS]   (defaults 240 6 10)
set -u
cd "$(dirname "$0")/../.."
secs=${1:-240}
copies=${2:-6}
busy=${3:-10}
program=$PWD/${KEL_BUILD_DIR:-build}/tests/app_reader_paths_program_test
[ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for _ in $(seq "$busy"); do timeout "$secs" sh -c 'while :; do :; done' & done
for i in $(seq "$copies"); do
  (
    d=$scratch/$i
    mkdir -p "$d/data" "$d/run" "$d/config"
    chmod 700 "$d/run"
    export XDG_DATA_HOME=$d/data XDG_RUNTIME_DIR=$d/run XDG_CONFIG_HOME=$d/config
    export KEL_ORVANE_AUDIO_SINK='fakesink sync=true' NO_AT_BRIDGE=0
    end=$((SECONDS + secs))
    while [ "$SECONDS" -lt "$end" ]; do
      timeout $((end - SECONDS + 1)) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- \
        "$program" --gtest_filter='ReaderPathsProgram.*-*HeadingButtons*' >"$d/log" 2>&1
    done
  ) &
done
wait
