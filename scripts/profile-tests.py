#!/usr/bin/env python3
"""Where the test command's time goes: work or waiting.

Runs the test command (scripts/test.sh, with the arguments given) in a cgroup
of its own, so that the processor time it uses is told apart from whatever
else the machine runs, and samples that time every second. Then, for each
stage the command prints ("== NAME" ... "== NAME: N s"), it reports the wall
time, the processor time, and how busy the cores were: a stage that keeps
both cores busy works; one that leaves them idle waits (sleeps, polls, time
limits that pass, window managers and the virtual machine starting, a build
that waits for another). Last, it runs the slowest tests of the normal
build's suite again, one at a time, each in a cgroup of its own, and reports
the same for each.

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
    """A cgroup whose processes' processor time is counted (v2, else v1's cpuacct)."""

    def __init__(self, name):
        v2 = "/sys/fs/cgroup/unified" if os.path.isdir("/sys/fs/cgroup/unified") else "/sys/fs/cgroup"
        if os.path.exists(os.path.join(v2, "cgroup.controllers")) and not os.path.isdir(
            "/sys/fs/cgroup/cpuacct"
        ):
            self.path = os.path.join(v2, name)
            self.v2 = True
        else:
            self.path = os.path.join("/sys/fs/cgroup/cpuacct", name)
            self.v2 = False
        os.makedirs(self.path, exist_ok=True)

    def seconds(self):
        if self.v2:
            with open(os.path.join(self.path, "cpu.stat")) as stat:
                for line in stat:
                    if line.startswith("usage_usec"):
                        return int(line.split()[1]) / 1e6
            return 0.0
        with open(os.path.join(self.path, "cpuacct.usage")) as usage:
            return int(usage.read()) / 1e9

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
            samples.append((time.monotonic() - started, group.seconds()))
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
    samples.append((time.monotonic() - started, group.seconds()))
    return status, lines, samples


def cpu_at(samples, moment):
    """The group's processor time at a moment, between the samples around it."""
    before = [s for s in samples if s[0] <= moment]
    after = [s for s in samples if s[0] >= moment]
    if not before:
        return samples[0][1]
    if not after:
        return samples[-1][1]
    (t0, c0), (t1, c1) = before[-1], after[0]
    return c0 if t1 == t0 else c0 + (c1 - c0) * (moment - t0) / (t1 - t0)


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


def report_stages(lines, samples):
    print("| Stage | Wall s | Processor s | Cores busy | Waiting (core-seconds idle) |")
    print("|---|---:|---:|---:|---:|")
    total_wall = total_cpu = 0.0
    for name, start, end in stages(lines):
        if name in ("normal build", "sanitizer build"):
            continue
        wall, cpu = end - start, cpu_at(samples, end) - cpu_at(samples, start)
        total_wall += wall
        total_cpu += cpu
        print(f"| {name} | {wall:.0f} | {cpu:.0f} | {busy(cpu, wall):.0f} % | {wall * CORES - cpu:.0f} |")
    print(f"| all stages | {total_wall:.0f} | {total_cpu:.0f} | {busy(total_cpu, total_wall):.0f} % "
          f"| {total_wall * CORES - total_cpu:.0f} |")


def slowest_tests(lines, top):
    """The slowest tests of the normal build's suite in the command's output, by wall time."""
    times, suite = [], None
    for _, line in lines:
        if line.startswith("== "):
            suite = line[3:]
        m = re.match(r"^\s*\d+/\d+ Test +#\d+: (\S+) .*?([0-9.]+) sec$", line)
        if m and suite == "normal build":
            times.append((float(m.group(2)), m.group(1)))
    return sorted(times, reverse=True)[:top]


def report_tests(lines, top, build="build"):
    print()
    print(f"| Test (the {top} slowest of the normal build's suite, each run alone) | In the run s "
          "| Alone: wall s | Processor s | Waiting s |")
    print("|---|---:|---:|---:|---:|")
    for in_run, name in slowest_tests(lines, top):
        group = CpuGroup(f"bastiona-test-{os.getpid()}")
        started, cpu_before = time.monotonic(), group.seconds()
        subprocess.run(["bash", "scripts/virtual-display.sh", "ctest", "--test-dir", build, "-R",
                        "^" + re.escape(name) + "$"], cwd=ROOT, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, preexec_fn=group.enter)
        wall, cpu = time.monotonic() - started, group.seconds() - cpu_before
        group.remove()
        print(f"| {name} | {in_run:.1f} | {wall:.1f} | {cpu:.1f} | {max(wall - cpu, 0):.1f} |")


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
