#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ side by side for the given minutes each (default 5)
# and prints, per target, the executions, the coverage reached and the findings.
#
#   scripts/fuzz.sh [minutes] [target...]     (all targets when none is named)
#
# Builds them first with clang in build-fuzz/ (MIRASEL_FUZZ=ON). Each target grows its own
# working corpus in build-fuzz/corpus/<target>, seeded from fuzz/corpus/<target> and
# fuzz/regressions/<target>; findings land in build-fuzz/findings/<target>/. FUZZ_JOBS sets
# how many run at once (default: half the cores, at least 1); FUZZ_BUILD another build
# folder than build-fuzz/. Minimise a finding with
#   build-fuzz/fuzz_<target> -minimize_crash=1 -runs=100000 <file>
# and check it in under fuzz/regressions/<target>/ once it is mended.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=${1:-5}
shift || true
all=(hy3 hy3csv in4 settings cp932 wav midi picture tpcsv plugin smallini remotelines gtfs)
if (($# > 0)); then targets=("$@"); else targets=("${all[@]}"); fi
jobs=${FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
out=${FUZZ_BUILD:-$top/build-fuzz}

if [[ ! -f $out/CMakeCache.txt ]]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMIRASEL_FUZZ=ON -DMIRASEL_NO_TESTS=ON >/dev/null
fi
mkdir -p "$out/logs"
if ! cmake --build "$out" -j"$jobs" --target "${targets[@]/#/fuzz_}" >"$out/logs/build.log" 2>&1; then
    tail -40 "$out/logs/build.log"
    exit 2
fi

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
# Leaks of Qt's and fontconfig's process-wide caches are not findings.
export ASAN_OPTIONS=detect_leaks=0:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:${UBSAN_OPTIONS:-}

run_one() {
    local t=$1 seconds=$2 out=$3 top=$4
    mkdir -p "$out/corpus/$t" "$out/findings/$t" "$out/logs"
    cp -n "$top/fuzz/corpus/$t/"* "$out/corpus/$t/" 2>/dev/null || true
    cp -n "$top/fuzz/regressions/$t/"* "$out/corpus/$t/" 2>/dev/null || true
    "$out/fuzz_$t" "$out/corpus/$t" -max_total_time="$seconds" -print_final_stats=1 \
        -timeout=25 -rss_limit_mb=2560 -malloc_limit_mb=1536 -close_fd_mask=1 \
        -artifact_prefix="$out/findings/$t/" >"$out/logs/$t.log" 2>&1 || true
}
export -f run_one
printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} $((minutes * 60)) "$out" "$top"

printf '%-10s %12s %8s %8s %8s %9s\n' target execs exec/s cov ft findings
status=0
for t in "${targets[@]}"; do
    log=$out/logs/$t.log
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
    findings=$(find "$out/findings/$t" -type f | wc -l)
    ((findings == 0)) || status=1
    printf '%-10s %12s %8s %8s %8s %9s\n' "$t" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
        "${ft:-?}" "$findings"
done
exit $status
