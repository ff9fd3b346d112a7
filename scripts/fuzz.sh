#!/usr/bin/env bash
# Fuzzes whole host sessions of the driver.
#
#   scripts/fuzz.sh smoke      the CI smoke: 60 s of libFuzzer on the native build from the
#                              seeds and, beside it, the committed corpus replayed once under
#                              the sanitizers and the whole corpus on both backends in
#                              lockstep; then up to 200 of the inputs libFuzzer added, on both
#                              backends
#   scripts/fuzz.sh campaign   the long campaign on all cores, or $JOBS (see the options below)
#   scripts/fuzz.sh coverage   the coverage of driver/ that the corpus reaches (lines, branches)
#
# campaign options: --native-calls N (default 10000000), --emulated-calls N (fresh random
# sessions on both backends, default 1000000), --jobs N (processes; default $JOBS, or all
# cores), --round S (seconds of libFuzzer between counts, default 300), --seed-base N (the
# random sessions of job k use seed N + k; default 0, so a campaign can be repeated exactly,
# and another base plays other sessions). The builds use at most $BUILD_JOBS (default 5)
# compilers.
#
# The corpus is the committed fuzz/corpus, the seeds made from examples/*.calls and
# fuzz/seeds/*.calls, and what the run adds; a campaign merges what it found back into
# fuzz/corpus. A finding is kept as an input and as a call script under build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=${1:-smoke}
shift || true
native_calls=10000000
emulated_calls=1000000
jobs=${JOBS:-$(nproc)}
build_jobs=${BUILD_JOBS:-5}
round=300
seed_base=0
smoke_seconds=60
smoke_added=200
while [ $# -gt 0 ]; do
  case "$1" in
    --native-calls) native_calls=$2; shift 2 ;;
    --emulated-calls) emulated_calls=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --round) round=$2; shift 2 ;;
    --seed-base) seed_base=$2; shift 2 ;;
    --seconds) smoke_seconds=$2; shift 2 ;;
    *) echo "fuzz.sh: unknown option $1" >&2; exit 1 ;;
  esac
done

work=$root/build-fuzz/work
findings=$root/build-fuzz/findings
tool=$root/build/fuzz/vgw-fuzz
target=$root/build-fuzz/fuzz/vgw_fuzz_sessions

have_clang() { command -v clang++ >/dev/null 2>&1; }
# The committed corpus, when there is one.
committed=()
if [ -d "$root/fuzz/corpus" ]; then committed=("$root/fuzz/corpus"); fi

build_tool() {
  # The test command builds the tool before it starts the smoke, and goes on
  # building the rest of the tree: a second build there would race with it.
  if [ "${VGW_FUZZ_TOOL_BUILT:-0}" = 1 ] && [ -x "$tool" ]; then
    echo "== vgw-fuzz is built (preset default)"
    return
  fi
  echo "== building vgw-fuzz (preset default)"
  # An existing build is not configured again: the suite may be running from it.
  [ -f "$root/build/CMakeCache.txt" ] || cmake --preset default >/dev/null
  cmake --build --preset default -j "$build_jobs" --target vgw-fuzz
}

build_target() {
  echo "== building the fuzz target with clang (preset fuzz)"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$build_jobs" --target vgw_fuzz_sessions
}

# The seeds: every example script, seed script and regression script, as fuzz inputs.
make_seeds() {
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds"
  "$tool" from-script examples/*.calls fuzz/seeds/*.calls tests/fuzz/*.calls -o "$work/seeds"
}

# Keeps each crash input with its call script; returns 1 if there was one.
collect_findings() {
  local found=0
  mkdir -p "$findings"
  for crash in "$work"/artifacts/crash-* "$work"/artifacts/timeout-* "$work"/artifacts/oom-* \
               "$work"/artifacts/leak-*; do
    [ -e "$crash" ] || continue
    found=1
    local name
    name=$(basename "$crash")
    cp "$crash" "$findings/$name"
    "$tool" to-script "$crash" -o "$findings/$name.calls" || true
    echo "FINDING: $findings/$name (call script: $findings/$name.calls)"
  done
  return $found
}

# libFuzzer on the native build: $1 seconds in each of $2 jobs; adds the calls
# the jobs made to native_total.
native_round() {
  local seconds=$1 n=$2
  mkdir -p "$work/corpus" "$work/artifacts" "$work/logs"
  rm -f "$work"/logs/fuzz-*.log
  (cd "$work/logs" &&
    "$target" -jobs="$n" -workers="$n" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -max_len=16384 -len_control=10 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "$work/seeds" >/dev/null 2>&1 || true)
  local calls
  calls=$(cat "$work"/logs/fuzz-*.log 2>/dev/null | sed -n 's/^vgw-fuzz: \([0-9]*\) calls made.*/\1/p' |
          awk '{s += $1} END {print s + 0}')
  native_total=$((native_total + calls))
}

# The corpus on both backends in lockstep, in $1 processes; prints the tally of
# each.
play_corpus() {
  local n=$1; shift
  local status=0
  # Four shards a process, each process taking the next shard as it is done,
  # so that no process is left with the slowest sessions at the end.
  local shards=$((4 * n))
  rm -f "$work"/play-*.log "$work"/play-*.failed
  export tool work
  seq 0 $((shards - 1)) | xargs -P "$n" -I{} bash -c \
    '"$tool" play --shard {}/'"$shards"' "$@" > "$work/play-{}.log" 2>&1 || touch "$work/play-{}.failed"' \
    play "$@" || status=1
  if ls "$work"/play-*.failed >/dev/null 2>&1; then status=1; fi
  cat "$work"/play-*.log | grep -v '^  ' || true
  grep -h -A6 '^FINDING' "$work"/play-*.log || true
  rm -f "$work"/play-*.log "$work"/play-*.failed
  return $status
}

summary_line() {  # sums the "N sessions, N calls ... N calls/s" lines of the logs given
  awk '/sessions,/ {s += $1; c += $3; r += $(NF-3)} END {printf "%d sessions, %d calls, %.0f calls/s together\n", s, c, r}' "$@"
}

case "$mode" in
  smoke)
    build_tool
    make_seeds
    rm -rf "$work/corpus" "$work/artifacts"
    mkdir -p "$work/corpus" "$work/artifacts"
    status=0
    # The corpus that exists before the fuzzing plays on both backends while
    # the clang target builds and libFuzzer runs its fixed time beside it;
    # what libFuzzer added plays after.
    echo "== the seeds and the committed corpus on both backends$(have_clang && echo ", beside ${smoke_seconds} s of fuzzing the native build")"
    # libFuzzer keeps cores of its own (the replay's processes and the fuzzing
    # below): the corpus plays in as many processes fewer. (At a lower
    # priority it waited for the builds the test command runs beside it, and
    # ended long after the fuzzing's fixed time.)
    replays=$(( jobs >= 8 ? 4 : 1 ))
    play_jobs=$jobs
    if have_clang; then
      [ "$jobs" -gt $((replays + 1)) ] && play_jobs=$((jobs - replays - 1))
    fi
    play_corpus "$play_jobs" "$work/seeds" "${committed[@]}" > "$work/corpus-before.out" 2>&1 &
    play_pid=$!
    if have_clang; then
      build_target || { kill "$play_pid" 2>/dev/null || true; exit 1; }
    else
      echo "== clang is not installed: the native fuzzing is skipped, the corpus still plays"
    fi
    if have_clang; then
      mkdir -p "$work/logs/replay" "$work/logs/fuzz"
      # The committed corpus once under the sanitizers (-runs=0 only replays
      # it), beside the fuzzing proper, which starts from the seeds: reloading
      # the whole corpus would take most of its fixed time.
      # It plays in $replays processes, each a share of the inputs dealt round
      # in name order (hard links in a folder of its own), so that it ends
      # with the fuzzing rather than long after it.
      replay_pids=()
      if [ ${#committed[@]} -gt 0 ]; then
        mapfile -t corpus_files < <(find "${committed[@]}" -type f | sort)
        for ((k = 0; k < replays; k++)); do
          share=()
          for ((i = k; i < ${#corpus_files[@]}; i += replays)); do share+=("${corpus_files[i]}"); done
          rm -rf "$work/replay/$k"
          mkdir -p "$work/replay/$k"
          ln "${share[@]}" "$work/replay/$k/" 2>/dev/null || cp "${share[@]}" "$work/replay/$k/"
          (cd "$work/logs/replay" &&
            "$target" -runs=0 -timeout=60 -rss_limit_mb=4096 -max_len=16384 \
              -artifact_prefix="$work/artifacts/" "$work/replay/$k" 2>"$work/logs/replay-$k.log" || true) &
          replay_pids+=($!)
        done
      fi
      (cd "$work/logs/fuzz" &&
        "$target" -max_total_time="$smoke_seconds" -timeout=60 -rss_limit_mb=4096 -max_len=16384 -len_control=10 \
          -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds" 2>"$work/logs/smoke.log" ||
        true)
      if [ ${#replay_pids[@]} -gt 0 ]; then
        wait "${replay_pids[@]}" || true
        echo "the committed corpus under the sanitizers, in $replays processes:"
        for ((k = 0; k < replays; k++)); do
          grep -E '^(vgw-fuzz:|Done)' "$work/logs/replay-$k.log" || tail -5 "$work/logs/replay-$k.log"
        done
      fi
      echo "${smoke_seconds} s of fuzzing from the seeds:"
      grep -E '^(vgw-fuzz:|Done|#[0-9]+ +DONE)' "$work/logs/smoke.log" || tail -5 "$work/logs/smoke.log"
      collect_findings || status=1
    fi
    wait "$play_pid" || status=1
    cat "$work/corpus-before.out"
    rm -f "$work/corpus-before.out"
    if [ -n "$(ls -A "$work/corpus")" ]; then
      # Fuzzing from the seeds adds hundreds of inputs a minute; the native
      # build has checked every one of them under the oracle already, and the
      # first $smoke_added by name (libFuzzer names them by their hash, so a
      # sample that changes with every run) play on both backends as well.
      added=$(ls "$work/corpus" | wc -l)
      rm -rf "$work/added"
      mkdir -p "$work/added"
      ls "$work/corpus" | sort | head -n "$smoke_added" | while read -r name; do
        cp "$work/corpus/$name" "$work/added/"
      done
      echo "== $(ls "$work/added" | wc -l) of the $added inputs the fuzzing added, on both backends"
      play_corpus "$jobs" "$work/added" || status=1
    fi
    exit $status
    ;;

  campaign)
    have_clang || { echo "fuzz.sh: the campaign needs clang (scripts/setup.sh installs it)" >&2; exit 1; }
    build_tool
    build_target
    make_seeds
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -n fuzz/corpus/* "$work/corpus/" 2>/dev/null || true
    native_total=0
    start=$(date +%s)
    while [ "$native_total" -lt "$native_calls" ]; do
      native_round "$round" "$jobs"
      now=$(date +%s)
      echo "  native: $native_total calls in $((now - start)) s, $(ls "$work/corpus" | wc -l) inputs in the corpus"
      if ! collect_findings >/dev/null; then
        collect_findings || true
        echo "fuzz.sh: findings on the native build; fix them and run again" >&2
        exit 1
      fi
    done
    native_seconds=$(( $(date +%s) - start ))
    echo "== merging the corpus into fuzz/corpus"
    mkdir -p "$work/merged"
    rm -f "$work"/merged/*
    (cd "$work/logs" && "$target" -merge=1 -max_len=16384 -timeout=60 -rss_limit_mb=4096 "$work/merged" \
      "$work/corpus" "$work/seeds" >/dev/null 2>&1)
    rm -rf fuzz/corpus
    mkdir -p fuzz/corpus
    cp "$work"/merged/* fuzz/corpus/
    echo "== the final corpus on both backends ($(ls fuzz/corpus | wc -l) inputs)"
    start=$(date +%s)
    status=0
    play_corpus "$jobs" fuzz/corpus | tee "$work/corpus-play.log" || status=1
    echo "== $emulated_calls calls of fresh random sessions on both backends"
    per_job=$(( (emulated_calls + jobs - 1) / jobs ))
    pids=()
    for ((k = 0; k < jobs; k++)); do
      "$tool" random --calls "$per_job" --seed $((seed_base + k + 1)) > "$work/random-$k.log" 2>&1 &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    grep -h -A6 '^FINDING' "$work"/random-*.log || true
    emulated_seconds=$(( $(date +%s) - start ))
    echo
    echo "== campaign figures"
    echo "native build:  $native_total calls in $native_seconds s on $jobs jobs," \
         "$((native_total / (native_seconds > 0 ? native_seconds : 1))) calls/s together"
    echo "corpus, both backends: $(summary_line "$work/corpus-play.log")"
    echo "random sessions, both backends: $(summary_line "$work"/random-*.log)"
    echo "emulated phase: $emulated_seconds s"
    findings_count=$(ls "$findings" 2>/dev/null | grep -vc '\.calls$' || true)
    echo "findings: native $findings_count, lockstep $(cat "$work/corpus-play.log" "$work"/random-*.log | grep -c '^FINDING' || true)"
    exit $status
    ;;

  coverage)
    have_clang || { echo "fuzz.sh: coverage needs clang and llvm-cov" >&2; exit 1; }
    build_tool
    make_seeds
    echo "== building the fuzz target with coverage (preset fuzz-coverage)"
    cmake --preset fuzz-coverage >/dev/null
    cmake --build --preset fuzz-coverage -j "$build_jobs" --target vgw_fuzz_sessions
    cover=$root/build-fuzz-coverage
    rm -rf "$cover/profiles"
    mkdir -p "$cover/profiles"
    (cd "$cover/profiles" && LLVM_PROFILE_FILE="$cover/profiles/%p.profraw" \
      "$cover/fuzz/vgw_fuzz_sessions" -runs=0 -max_len=16384 -timeout=60 "${committed[@]}" "$work/seeds" \
      >/dev/null 2>&1)
    profdata=$(command -v llvm-profdata || command -v llvm-profdata-14)
    llvmcov=$(command -v llvm-cov || command -v llvm-cov-14)
    "$profdata" merge -sparse "$cover"/profiles/*.profraw -o "$cover/corpus.profdata"
    "$llvmcov" report "$cover/fuzz/vgw_fuzz_sessions" -instr-profile="$cover/corpus.profdata" \
      "$root/driver" -show-region-summary=false -show-instantiation-summary=false | tee "$cover/report.txt"
    "$llvmcov" show "$cover/fuzz/vgw_fuzz_sessions" -instr-profile="$cover/corpus.profdata" "$root/driver" \
      -format=html -output-dir="$cover/html" >/dev/null
    echo "per-line report: $cover/html/index.html"
    ;;

  *)
    echo "usage: scripts/fuzz.sh smoke|campaign|coverage [options]" >&2
    exit 1
    ;;
esac
