#!/usr/bin/env bash
# The first start builds the player alone: configured into a fresh build
# folder, the build step of ./scripts/run links the player and the updater
# and lays out their resources, and compiles or links no test, test tool or
# benchmark.
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
KEL_BUILD_DIR=$scratch/build KEL_BUILD_LIST=1 "$source/scripts/build-player" >"$scratch/steps"
fail=0
for wanted in '-o "program/KEL Orvane"' '-o program/Updater' 'install_resources.cmake'; do
  grep -qF -- "$wanted" "$scratch/steps" || { echo "not built: $wanted"; fail=1; }
done
if grep -E 'tests/|bench/|_test|fuzz|gtest|sign' "$scratch/steps" | cut -c1-300; then
  echo "the steps above build more than the player"
  fail=1
fi
exit $fail
