#!/usr/bin/env python3
"""CPU of a perf profile by thread role and the top symbols of each.

  perf script -F tid,sym -i <perf.data> | bench/perf_threads.py [samples per second]

A thread's role is the outermost frame of ours that its samples show
(e.g. vm::TCloudFileHandleThread::Execute), else its thread ID. Prints
each role's CPU seconds (samples / frequency, default 999) and its top
self symbols; "main" is the benchmark's own thread (setup and checks,
and whatever work runs there)."""
import collections
import re
import sys

rate = float(sys.argv[1]) if len(sys.argv) > 1 else 999.0
samples = []  # (tid, [frames innermost first])
tid, frames = None, []
for line in sys.stdin:
    line = line.rstrip('\n')
    if not line.strip():
        if tid is not None:
            samples.append((tid, frames))
        tid, frames = None, []
        continue
    if tid is None and re.match(r'^\s*\d+\s*$', line):
        tid, frames = line.split()[0], []
        continue
    parts = line.strip().split(None, 1)
    frames.append(parts[1] if len(parts) > 1 else parts[0])
if tid is not None:
    samples.append((tid, frames))

ours = re.compile(r'^vm::[A-Za-z_:<>]*::(Execute|Run|Update|_M_run)$')
role_of = {}
for tid, frames in samples:
    for frame in reversed(frames):
        if ours.match(frame.split('(')[0]):
            role_of.setdefault(tid, frame.split('(')[0])
            break


main_tid = min((t for t, _ in samples), key=int, default=None)


def role(tid, frames):
    names = [f.split('(')[0] for f in frames]
    if any(n.endswith('::RunJob') for n in names):
        return 'main: the restore job'
    if 'main' in names:
        return 'main: the benchmark (setup, checks)'
    if any('ReadBatch' in n for n in names):
        return 'batch readers (std::async, a thread a batch)'
    if tid == main_tid:
        return 'main: the benchmark (setup, checks)'
    return role_of.get(tid, 'thread ' + tid)


by_role = collections.defaultdict(list)
for tid, frames in samples:
    by_role[role(tid, frames)].append(frames)
total = len(samples)
print(f'{total} samples, {total / rate:.2f} s of CPU')
for role, rows in sorted(by_role.items(), key=lambda r: -len(r[1])):
    if len(rows) < total * 0.01:
        continue
    print(f'\n{role}: {len(rows) / rate:.2f} s ({100 * len(rows) / total:.1f} %)')
    top = collections.Counter(f[0].split('+')[0] if f else '?' for f in rows)
    for sym, n in top.most_common(8):
        print(f'  {100 * n / len(rows):5.1f} %  {sym[:110]}')
