#!/usr/bin/env bash
# Sets up, builds, and runs every test: the whole suite on both backends, the
# host side again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the fuzzer's smoke (60 s of libFuzzer, its corpus on both backends beside it).
#
# After the packages, the sanitizer build and the fuzzing smoke's clang target
# build beside the default build, which builds the fuzzing tool first; three
# stages then run side by side, each with its output in build/logs/STAGE.log,
# printed whole once the stage ends:
#   fuzz       the fuzzing smoke (scripts/fuzz.sh smoke), once its tool and
#              clang target are built
#   suite      the default build's tests, once that build is done
#   sanitize   the sanitizer build's tests, once that build is done
# The command fails if any stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
begun=$(date +%s)
bash scripts/setup.sh --packages-only

logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log
declare -A pid started passed
# Stages still running when the command stops (a failed build) stop with it.
trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
stage() {  # NAME COMMAND...: starts the stage in the background
  local name=$1; shift
  echo "== $name: started ($*)"
  started[$name]=$(date +%s)
  ( TIMEFORMAT="== $name: %R s wall, %U s user CPU, %S s system CPU"; time "$@" ) \
    > "$logs/$name.log" 2>&1 &
  pid[$name]=$!
}
status=0
finish() {  # NAME: waits for the stage and prints its output
  local name=$1 result=0
  wait "${pid[$name]}" || result=$?
  local seconds=$(( $(date +%s) - ${started[$name]} ))
  echo
  passed[$name]=$(( result == 0 ))
  if [ "$result" -eq 0 ]; then
    echo "== $name: passed in $seconds s; its output ($logs/$name.log):"
  else
    echo "== $name: FAILED (status $result) after $seconds s; its output ($logs/$name.log):"
    status=1
  fi
  cat "$logs/$name.log"
}

stage sanitize-build eval 'cmake --preset sanitize >/dev/null && cmake --build --preset sanitize -j "$jobs"'
# The fuzzing smoke's clang target builds beside them too (when clang is there).
fuzz_build=0
if command -v clang++ >/dev/null 2>&1; then
  fuzz_build=1
  stage fuzz-build eval 'cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs" --target vgw_fuzz_sessions'
fi
echo "== building (preset default, $jobs jobs)"
# The fuzzing smoke's tool first: the smoke, the longest stage, starts as soon
# as its tool and its clang target are built, while the rest builds.
fuzz_tool_build() {
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs" --target vgw-fuzz
}
TIMEFORMAT="== default build, the fuzzing tool: %R s wall, %U s user CPU, %S s system CPU"
time fuzz_tool_build
stage default-build cmake --build --preset default -j "$jobs"
# The smoke finds its target built (its own build step then has nothing to do)
# and is told that its tool is (the rest of the default build is under way).
[ "$fuzz_build" -eq 1 ] && finish fuzz-build
stage fuzz env BUILD_JOBS="$jobs" JOBS="$jobs" VGW_FUZZ_TOOL_BUILT=1 bash scripts/fuzz.sh smoke
finish default-build
if [ "${passed[default-build]}" -eq 1 ]; then
  stage suite ctest --preset default -j "$(( jobs > 3 ? jobs / 3 : 1 ))"
fi
finish sanitize-build
if [ "${passed[sanitize-build]}" -eq 1 ]; then
  stage sanitize ctest --preset sanitize -j "$jobs"
fi
[ -n "${pid[suite]:-}" ] && finish suite
[ -n "${pid[sanitize]:-}" ] && finish sanitize
finish fuzz
echo
if [ "$status" -eq 0 ]; then
  echo "== every stage passed, in $(( $(date +%s) - begun )) s"
else
  echo "== a stage failed: see its output above"
fi
exit "$status"
