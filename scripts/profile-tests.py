#!/usr/bin/env python3
"""Where the test command's time goes: work or waiting.

Runs the test command (scripts/test.sh, with the arguments given) in a cgroup
of its own, so that the processor time it uses is told apart from whatever
else the machine runs, and samples that time every second, with the time its
processes were ready to run but found every core taken (stalled). Then, for
each stage the command prints ("== NAME" ... "== NAME: N s"), it reports the
wall time, the processor time, how busy the cores were, the stalled time,
and the core-seconds left idle beyond those that other load took: a stage
that keeps the cores busy works; one that leaves them idle waits (sleeps,
polls, time limits that pass, window managers and the virtual machine
starting, a build that waits for another). Last, it runs the slowest tests of
the normal build's suite again, one at a time, each in a cgroup of its own,
and reports the same for each.

Needs root (the cgroups). Prints a Markdown report; the command's output goes
to profile-tests.log. --tests-only skips the whole run and profiles the
slowest tests of the run that log holds.
Usage: scripts/profile-tests.py [--tests-only] [--top N] [-- TEST_SH_ARGS...]
"""
import argparse
import os
import re
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORES = os.cpu_count() or 1


class CpuGroup:
    """A cgroup (version 2) whose processes' processor time is counted, and the
    time they were ready to run but found no core free (the kernel's pressure
    stall information): work, and waiting for a core the rest of the machine
    held, told apart from waiting for anything else."""

    def __init__(self, name):
        root = "/sys/fs/cgroup/unified"
        if not os.path.exists(os.path.join(root, "cgroup.procs")):
            root = "/sys/fs/cgroup"
        self.path = os.path.join(root, name)
        os.makedirs(self.path, exist_ok=True)

    def _value(self, file, key):
        with open(os.path.join(self.path, file)) as values:
            for line in values:
                words = line.split()
                if words and words[0] == key:
                    for word in words[1:]:
                        if word.startswith("total="):
                            return int(word[6:]) / 1e6
                    return int(words[1]) / 1e6
        return 0.0

    def seconds(self):
        return self._value("cpu.stat", "usage_usec")

    def stalled(self):
        return self._value("cpu.pressure", "some")

    def enter(self):
        """For preexec_fn: the child joins the group before it runs."""
        with open(os.path.join(self.path, "cgroup.procs"), "w") as procs:
            procs.write(str(os.getpid()))

    def remove(self):
        try:
            os.rmdir(self.path)
        except OSError:
            pass


def run_sampled(command, group, log):
    """Runs command in group; returns [(time, line)] of its output and [(time, cpu)]."""
    samples, lines = [], []
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               preexec_fn=group.enter, text=True, errors="replace")
    done = threading.Event()

    def sample():
        while not done.is_set():
            samples.append((time.monotonic() - started, group.seconds(), group.stalled()))
            done.wait(1.0)

    sampler = threading.Thread(target=sample)
    sampler.start()
    for line in process.stdout:
        lines.append((time.monotonic() - started, line.rstrip("\n")))
        log.write(line)
        log.flush()
    status = process.wait()
    done.set()
    sampler.join()
    samples.append((time.monotonic() - started, group.seconds(), group.stalled()))
    return status, lines, samples


def at(samples, moment, which):
    """A sampled figure (1: processor time, 2: stalled time) at a moment,
    between the samples around it."""
    before = [s for s in samples if s[0] <= moment]
    after = [s for s in samples if s[0] >= moment]
    if not before:
        return samples[0][which]
    if not after:
        return samples[-1][which]
    s0, s1 = before[-1], after[0]
    if s1[0] == s0[0]:
        return s0[which]
    return s0[which] + (s1[which] - s0[which]) * (moment - s0[0]) / (s1[0] - s0[0])


def stages(lines):
    """(name, start, end) of each stage the command announced."""
    found, open_stages = [], {}
    for moment, line in lines:
        m = re.match(r"^== (.+?): (\d+) s$", line)
        if m and m.group(1) in open_stages:
            found.append((m.group(1), open_stages.pop(m.group(1)), moment))
        elif line.startswith("== ") and not m:
            open_stages[line[3:]] = moment
    return found


def busy(cpu, wall):
    return 100 * cpu / (wall * CORES) if wall > 0 else 0


def idle(wall, cpu, stalled):
    """Core-seconds the work left idle, beyond those other load took."""
    return max(wall * CORES - cpu - stalled * CORES, 0)


HEADER = "| Wall s | Processor s | Cores busy | Stalled s | Idle core-s |"


def figures(wall, cpu, stalled, digits=0):
    return (f"| {wall:.{digits}f} | {cpu:.{digits}f} | {busy(cpu, wall):.0f} % "
            f"| {stalled:.{digits}f} | {idle(wall, cpu, stalled):.{digits}f} |")


def report_stages(lines, samples):
    print(f"| Stage {HEADER}")
    print("|---|---:|---:|---:|---:|---:|")
    total = [0.0, 0.0, 0.0]
    for name, start, end in stages(lines):
        if name.startswith(("normal build", "sanitizer build")):
            continue
        wall = end - start
        cpu = at(samples, end, 1) - at(samples, start, 1)
        stalled = at(samples, end, 2) - at(samples, start, 2)
        total = [total[0] + wall, total[1] + cpu, total[2] + stalled]
        print(f"| {name} {figures(wall, cpu, stalled)}")
    print(f"| all stages {figures(*total)}")


def slowest_tests(lines, top):
    """The slowest tests of the normal build's suite in the command's output, by wall time."""
    times, suite = [], None
    for _, line in lines:
        if line.startswith("== "):
            suite = line[3:]
        m = re.match(r"^\s*\d+/\d+ Test +#\d+: (\S+) .*?([0-9.]+) sec$", line)
        if m and suite and suite.startswith("normal build"):
            times.append((float(m.group(2)), m.group(1)))
    return sorted(times, reverse=True)[:top]


def report_tests(lines, top, build="build"):
    print()
    print(f"| Test (the {top} slowest of the normal build's suite, each run alone) | In the run s "
          f"{HEADER}")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for in_run, name in slowest_tests(lines, top):
        group = CpuGroup(f"bastiona-test-{os.getpid()}")
        started, cpu_before, stalled_before = time.monotonic(), group.seconds(), group.stalled()
        subprocess.run(["bash", "scripts/virtual-display.sh", "ctest", "--test-dir", build, "-R",
                        "^" + re.escape(name) + "$"], cwd=ROOT, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, preexec_fn=group.enter)
        wall = time.monotonic() - started
        cpu, stalled = group.seconds() - cpu_before, group.stalled() - stalled_before
        group.remove()
        print(f"| {name} | {in_run:.1f} {figures(wall, cpu, stalled, 1)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tests-only", action="store_true")
    parser.add_argument("--top", type=int, default=20)
    parser.add_argument("test_args", nargs="*")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("profile-tests.py: needs root, for the cgroups")
    log_path = os.path.join(ROOT, "profile-tests.log")
    if args.tests_only:
        with open(log_path, errors="replace") as log:
            lines = [(0.0, line.rstrip("\n")) for line in log]
    else:
        group = CpuGroup(f"bastiona-profile-{os.getpid()}")
        with open(log_path, "w") as log:
            status, lines, samples = run_sampled(["bash", "scripts/test.sh"] + args.test_args,
                                                 group, log)
        group.remove()
        print(f"The test command ended with status {status} after {lines[-1][0]:.0f} s "
              f"({CORES} cores; its output in profile-tests.log).\n")
        report_stages(lines, samples)
    report_tests(lines, args.top)


if __name__ == "__main__":
    main()
