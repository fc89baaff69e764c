#!/bin/sh
# Profiles one row of a benchmark program without its references: a perf
# call-graph profile (frame pointers) and a count of system calls.
#
#   bench/profile.sh <build dir> <program> <benchmark regex> <out prefix>
#
# e.g. bench/profile.sh build-rel network_backup_bench 'BM_BackupPeerBigFiles/' /tmp/net-big
# writes <out prefix>.perf.data, <out prefix>.threads.txt (CPU by thread),
# <out prefix>.symbols.txt (top symbols), <out prefix>.strace.txt (system
# calls by count). The build dir must be a Release build configured with
# -DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer. Sizes come from the
# VAULTMOOR_BENCH_* variables as for the program itself.
set -eu
build=$1 program=$2 filter=$3 out=$4

export VAULTMOOR_EGRESS=loopback
export VAULTMOOR_BENCH_OURS_ONLY=1
export VAULTMOOR_BENCH_ITERATIONS=${VAULTMOOR_BENCH_ITERATIONS:-1}

bin="$build/bench/$program"
perf record -F 999 -g --call-graph fp -o "$out.perf.data" -- \
  "$bin" --benchmark_filter="$filter" > "$out.run.txt" 2>&1
perf report -i "$out.perf.data" --no-children --sort comm --stdio 2>/dev/null \
  | grep -v '^$' > "$out.threads.txt"
perf report -i "$out.perf.data" --no-children --sort comm,dso,sym --stdio -g none \
  --percent-limit 0.5 2>/dev/null | grep -v '^$' > "$out.symbols.txt"
strace -f -c -S calls -o "$out.strace.txt" \
  "$bin" --benchmark_filter="$filter" > "$out.strace-run.txt" 2>&1
