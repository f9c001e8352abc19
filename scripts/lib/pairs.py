#!/usr/bin/env python3
"""Times commands against a base command in interleaved pairs.

    pairs.py [--pairs N] [--warmup N] [--dir DIR] BASE COMMAND...

Each round runs BASE and every COMMAND once, in an order that alternates
from round to round, so that a change in the machine's load between two
runs touches both sides of a pair alike. Each command is started directly
(no shell) with standard input from /dev/null and its output thrown away,
as hyperfine -N does. Prints one JSON object: for each command, the median
of its wall times and the median of the ratios of its time to BASE's time
in the same round.
"""
import argparse
import json
import os
import shlex
import statistics
import time


def run_once(argv, null):
    actions = [
        (os.POSIX_SPAWN_DUP2, null, 0),
        (os.POSIX_SPAWN_DUP2, null, 1),
        (os.POSIX_SPAWN_DUP2, null, 2),
    ]
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        raise SystemExit(f"{shlex.join(argv)} failed: {status}")
    return elapsed / 1e9


def resolve(command):
    argv = shlex.split(command)
    if "/" not in argv[0]:
        for folder in os.environ.get("PATH", "/usr/bin:/bin").split(":"):
            candidate = os.path.join(folder, argv[0])
            if os.access(candidate, os.X_OK):
                argv[0] = candidate
                break
    return argv


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pairs", type=int, default=300)
    parser.add_argument("--warmup", type=int, default=10)
    parser.add_argument("--dir", default=".")
    parser.add_argument("base")
    parser.add_argument("commands", nargs="+")
    options = parser.parse_args()
    os.chdir(options.dir)
    commands = [options.base] + options.commands
    argvs = [resolve(command) for command in commands]
    null = os.open(os.devnull, os.O_RDWR)
    for _ in range(options.warmup):
        for argv in argvs:
            run_once(argv, null)
    times = [[] for _ in commands]
    for round_number in range(options.pairs):
        order = list(range(len(commands)))
        if round_number % 2:
            order.reverse()
        for index in order:
            times[index].append(run_once(argvs[index], null))
    result = {}
    for index, command in enumerate(commands):
        ratios = [mine / base for mine, base in zip(times[index], times[0])]
        result[command] = {
            "median": statistics.median(times[index]),
            "ratio": statistics.median(ratios),
        }
    print(json.dumps(result))


if __name__ == "__main__":
    main()
