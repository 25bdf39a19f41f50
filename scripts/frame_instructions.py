#!/usr/bin/env python3
"""Counts the ARM instructions a program executes per frame, from a qemu-arm execution trace.

scripts/count_frame_instructions.sh runs a program under qemu-arm with "-d in_asm,exec,nochain" (every
translated block listed once with its instructions, then one line per execution of a block) and with
LD_DEBUG=files (where the dynamic loader put each shared library). This reads both and reports:

- frames: the instructions from one entry into PresentFrame to the next (the whole frame: the game's drawing,
  its button reads, the presentation and the pacing);
- calls: the instructions from entering a named function until control is back in the function it was
  entered from, per call (a function reached by a tail call is not counted: it returns further up);
- the functions that cost most within the frames counted, by their own instructions (callees not included).

Functions of shared libraries are named by the nearest exported symbol before them, marked "~".
"""
import argparse
import bisect
import os
import re
import statistics
import subprocess
import sys
from collections import defaultdict

TRACE = re.compile(r"^Trace \d+: 0x[0-9a-f]+ \[[0-9a-f]+/([0-9a-f]+)/")
INSN = re.compile(r"^0x([0-9a-f]+):")
LIBRARY = re.compile(r"file=(\S+) \[\d+\];\s+generating link map")
BASE = re.compile(r"base: 0x([0-9a-f]+)\s+size: 0x([0-9a-f]+)")


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out)) if len(out) == len(names) else {n: n for n in names}


def symbols_of(path, dynamic):
    """(address, name) of the defined functions of an ELF file, sorted."""
    args = ["arm-linux-gnueabi-nm", "--defined-only"] + (["-D"] if dynamic else []) + [path]
    found = []
    for line in subprocess.run(args, capture_output=True, text=True).stdout.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "TtWi":
            found.append((int(parts[0], 16), parts[2]))
    return sorted(found)


class LibraryMap:
    """Names addresses inside the shared libraries that the dynamic loader reported."""

    def __init__(self, loader_log, sysroot):
        self.ranges = []  # (start, end, short name, sorted addresses, names)
        lines = open(loader_log, errors="replace").read().splitlines()
        for i, line in enumerate(lines):
            m = LIBRARY.search(line)
            if not m:
                continue
            for follow in lines[i + 1:i + 4]:
                b = BASE.search(follow)
                if b:
                    start, size = int(b.group(1), 16), int(b.group(2), 16)
                    name = m.group(1)
                    path = self.find(name, sysroot)
                    symbols = symbols_of(path, True) if path else []
                    self.ranges.append((start, start + size, os.path.basename(name),
                                        [a + start for a, _ in symbols], [s for _, s in symbols]))
                    break
        self.ranges.sort()
        self.starts = [r[0] for r in self.ranges]

    @staticmethod
    def find(name, sysroot):
        for folder in ("usr/lib/arm-linux-gnueabi", "lib/arm-linux-gnueabi", "usr/lib", "lib"):
            path = os.path.join(sysroot, folder, os.path.basename(name))
            if os.path.exists(path):
                return os.path.realpath(path)
        return None

    def name(self, pc):
        i = bisect.bisect_right(self.starts, pc) - 1
        if i < 0 or pc >= self.ranges[i][1]:
            return None
        _, _, library, addresses, names = self.ranges[i]
        j = bisect.bisect_right(addresses, pc) - 1
        return f"{library}:~{names[j]}" if j >= 0 else f"{library}:?"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace")
    parser.add_argument("loader_log")
    parser.add_argument("--sysroot", required=True)
    parser.add_argument("--skip", type=int, default=2, help="frames at the start left out (start-up)")
    parser.add_argument("--calls", default="PresentFrame", help="functions to count per call, comma-separated")
    parser.add_argument("--top", type=int, default=8)
    args = parser.parse_args()

    libraries = LibraryMap(args.loader_log, args.sysroot)
    blocks = {}  # pc -> (instruction count, symbol)
    entries = {}  # symbol -> the pc of its entry
    symbol_names = {}
    frame_entry = None
    frames = []  # (instructions, {function: instructions})
    current_frame = None
    call_names = set(args.calls.split(","))
    calls = defaultdict(list)  # function -> instructions per call
    open_calls = {}  # function -> [the function it was entered from, instructions so far]
    previous_symbol = ""

    def display(symbol, pc):
        if symbol:
            return symbol
        return libraries.name(pc) or "(loader or unknown)"

    with open(args.trace, errors="replace") as trace:
        pending = None  # [first pc, symbol, count] of the block being listed
        for line in trace:
            if line.startswith("Trace "):
                m = TRACE.match(line)
                if not m:
                    continue
                pc = int(m.group(1), 16)
                count, symbol = blocks.get(pc, (0, ""))
                plain = symbol_names.setdefault(symbol, symbol)
                # A call ends when control is back in the function it was entered from. Each function is
                # followed on its own; one that never comes back there (entered by a tail call, so it
                # returns further up) is dropped unrecorded at its next entry.
                for function in [f for f, (caller, _) in open_calls.items() if caller == plain and plain != f]:
                    calls[function].append(open_calls.pop(function)[1])
                if frame_entry is not None and pc == frame_entry:
                    if current_frame is not None:
                        frames.append(current_frame)
                    current_frame = [0, defaultdict(int)]
                if symbol in call_names and entries.get(symbol) == pc:
                    open_calls[symbol] = [previous_symbol, 0]
                for entry in open_calls.values():
                    entry[1] += count
                if current_frame is not None:
                    current_frame[0] += count
                    current_frame[1][display(symbol, pc)] += count
                previous_symbol = plain
            elif line.startswith("IN:"):
                pending = [None, line[3:].strip(), 0]
            elif pending is not None:
                m = INSN.match(line)
                if m:
                    if pending[0] is None:
                        pending[0] = int(m.group(1), 16)
                    pending[2] += 1
                elif not line.strip():
                    if pending[0] is not None:
                        blocks[pending[0]] = (pending[2], pending[1])
                        # A function is first reached through its entry: its first block starts there.
                        entries.setdefault(pending[1], pending[0])
                        if pending[1] == "_Z12PresentFramev":
                            frame_entry = entries[pending[1]]
                    pending = None

    names = demangle(sorted({n for _, f in frames for n in f if n.startswith("_Z")} |
                            {n for n in calls if n.startswith("_Z")}))
    counted = frames[args.skip:]
    print(f"frames seen: {len(frames)}, counted: {len(counted)} (the first {args.skip} left out)")
    if counted:
        totals = [f[0] for f in counted]
        print(f"instructions per frame: median {statistics.median(totals):,.0f}, "
              f"min {min(totals):,}, max {max(totals):,}")
        by_function = defaultdict(int)
        for _, functions in counted:
            for name, n in functions.items():
                by_function[name] += n
        whole = sum(totals)
        print("most expensive functions within those frames (own instructions, per frame):")
        for name, n in sorted(by_function.items(), key=lambda item: -item[1])[:args.top]:
            print(f"  {n / len(counted):>12,.0f}  {100.0 * n / whole:5.1f}%  {names.get(name, name)}")
    for function, spent in calls.items():
        print(f"{names.get(function, function)}: {len(spent)} calls, instructions per call: "
              f"median {statistics.median(spent):,.0f}, min {min(spent):,}, max {max(spent):,}")


if __name__ == "__main__":
    sys.exit(main())
