#!/usr/bin/env python3
"""The soak sweep: the real game under hostile conditions, one table at the end.

Run through scripts/soak.sh, which builds first and provides an X display.
Each row repeats one kind of trouble and counts how the game came through it:
signals at random moments, a flood of random keys during play, random option
lines, the X server killed during play, memory over many window, MIDI and game
cycles, and a long fuzz run of the sound-file reader.
"""

import argparse
import fcntl
import os
import random
import re
import resource
import select
import signal
import subprocess
import sys
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME = os.path.join(ROOT, "build", "src", "bastiona")
CYCLES = os.path.join(ROOT, "build", "bench", "soak_cycles")

OPTIONS_PROMPT = b"Select an option by entering a number: "
LEVEL_ONE = b"Remaining Ammunition: 3\r\n"
REPORT_END = b"Press any key to continue.\r\n\r\n"
NOTICE = b"That is not an option"
LOST = b"The connection to the X server was lost"

# Every signal whose default action ends the program and that a user, a
# shell or the system may send it; faults raised by the program itself are
# left to the sanitizer build.
ENDING_SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE,
                  signal.SIGALRM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGXFSZ,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGABRT, signal.SIGPWR,
                  signal.SIGRTMIN, signal.SIGRTMAX]

# The winning aim of level 1: a ball in the air for about a second.
WINNING_SHOT = b"\x1b[A" * 27 + b"\x1b[D" * 3 + b" "


class Game:
    """The real program in a terminal of its own, as a player starts it."""

    def __init__(self, env=None):
        self.master, self.slave = os.openpty()
        self.found = termios.tcgetattr(self.slave)
        self.process = subprocess.Popen(
            [GAME], stdin=self.slave, stdout=self.slave, stderr=self.slave, env=env,
            start_new_session=True, preexec_fn=self._take_terminal, close_fds=True)
        self.shown = b""
        self.searched = 0

    @staticmethod
    def _take_terminal():  # in the child: the new terminal becomes its controlling one
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT and SIGABRT dump none

    def read_some(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.shown += os.read(self.master, 65536)
            except OSError:
                pass

    def wait_for(self, text, seconds=20):
        deadline = time.monotonic() + seconds
        while True:
            at = self.shown.find(text, self.searched)
            if at >= 0:
                self.searched = at + len(text)
                return True
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.read_some(0.05)
                return self.shown.find(text, self.searched) >= 0
            self.read_some(0.05)

    def type(self, keys):
        os.write(self.master, keys)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def echoing(self):
        return bool(self.settings()[3] & termios.ECHO)

    def finish(self, seconds=20):
        """The exit code (negative: the signal), or None if still running."""
        deadline = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < deadline:
            self.read_some(0.05)
        return self.process.poll()

    def restored(self):
        return self.settings() == self.found

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


class PrivateDisplay:
    """An Xvfb of our own on a free display number."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            byte = os.read(read_end, 1)
            if not byte:
                break
            number += byte
        os.close(read_end)
        self.name = ":" + number.decode().strip()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def wait_until(condition, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


def choose_at_prompt(game, option):
    """Waits for the options prompt, with echo back on, and types the option."""
    if not (game.wait_for(OPTIONS_PROMPT) and wait_until(game.echoing)):
        return False
    game.type(option)
    return True


def play_until_level_one(game):
    return choose_at_prompt(game, b"1\n") and game.wait_for(LEVEL_ONE)


# The number of read(2), by which the game's own thread is seen waiting for a key.
READ_SYSCALL = {"x86_64": "0", "aarch64": "63"}.get(os.uname().machine)


def waiting_for_a_key(game):
    try:
        with open(f"/proc/{game.process.pid}/syscall") as syscall:
            fields = syscall.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == READ_SYSCALL and int(fields[1], 16) == 0


def shoot_until_the_report(game):
    """Fires one ball at a time, each once the last one's flight and cue are
    over, until the end-of-game report waits for a key."""
    for _ in range(20):
        shots = game.shown.count(b"Remaining Ammunition: ")
        game.type(b" ")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if game.wait_for(REPORT_END, 0.05):
                return True
            if game.shown.count(b"Remaining Ammunition: ") > shots and waiting_for_a_key(game):
                break
    return False


# ---- Rows of the table ------------------------------------------------------

def signals_at_random_moments(runs):
    restored = ended_by_it = 0
    for _ in range(runs):
        game = Game()
        number = random.choice(ENDING_SIGNALS)
        if random.random() < 0.5:  # at any moment of the menu: banner, cue, prompt
            time.sleep(random.uniform(0, 3))
        else:  # during play: aiming, or a ball in flight and its cue
            play_until_level_one(game)
            game.type(WINNING_SHOT[:random.randrange(len(WINNING_SHOT) + 1)])
            time.sleep(random.uniform(0, 2.5))
        game.process.send_signal(number)
        status = game.finish()
        restored += status is not None and game.restored()
        ended_by_it += status == -number
        game.close()
    return f"{runs} runs", f"{restored} restored, {ended_by_it} ended by their signal"


def key_flood(size):
    # Random bytes in play, without Space (which would end the level) and the
    # terminal's own control characters (Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-Q, Ctrl-S).
    reserved = {0x03, 0x1c, 0x1a, 0x11, 0x13, 0x20}
    alphabet = bytes(b for b in range(256) if b not in reserved)
    flood = bytes(random.choice(alphabet) for _ in range(size))
    game = Game()
    if not play_until_level_one(game):
        game.close()
        return f"{size} bytes", "the game did not start"
    written = 0
    flood_started = time.monotonic()
    deadline = flood_started + 600
    while written < size and game.process.poll() is None and time.monotonic() < deadline:
        _, writable, _ = select.select([game.master], [game.master], [], 1)
        game.read_some(0)
        if writable:
            written += os.write(game.master, flood[written:written + 1024])
    if written < size:
        game.close()
        return f"{written} of {size} bytes", "FAILED: the game stopped reading"
    flood_seconds = time.monotonic() - flood_started
    # Then an ordinary end: shots until the game is over, the report, Exit.
    ended = False
    if shoot_until_the_report(game):
        game.type(b"x")
        ended = choose_at_prompt(game, b"3\n") and game.finish() == 0
    outcome = (f"taken in play in {flood_seconds:.0f} s; then shots, the report and Exit: "
               f"{'exit 0' if ended else 'FAILED'}, "
               f"terminal {'restored' if game.restored() else 'NOT restored'}")
    game.close()
    return f"{written} bytes", outcome


def answers_to_line(line):
    """How many answers the menu gives a line, by its rules: a whole number
    outside 1 to 3 is answered and the next token read, anything else is
    answered and the rest of the line dropped; only the first 4096 bytes of a
    line are held. None when the line holds an option, which would start a
    game or end the program."""
    held = line[:4096]
    cut_mid_token = len(line) > 4096 and not line[4096:4097].isspace()
    answers = 0
    for token in re.finditer(rb"[^ \t\n\r\v\f]+", held):
        number = re.fullmatch(rb"[+-]?[0-9]+", token.group())
        whole = not (cut_mid_token and token.end() == len(held))
        if not (number and whole and -2**31 <= int(token.group()) < 2**31):
            return answers + 1
        if 1 <= int(token.group()) <= 3:
            return None
        answers += 1
    return answers


def option_lines(count, long_lines):
    # Random bytes per line, NUL included; a few lines of megabytes. A line that
    # holds an option (1 to 3) is left out: it would start a game.
    lines, expected = [], 0
    while len(lines) < count:
        if len(lines) < long_lines:
            line = bytes(random.getrandbits(8) for _ in range(64)) * random.randrange(16000, 128000)
        else:
            line = bytes(random.getrandbits(8) for _ in range(random.randrange(0, 60)))
        line = line.replace(b"\n", b"")
        answers = answers_to_line(line)
        if answers is not None:
            lines.append(line)
            expected += answers
    random.shuffle(lines)
    megabytes = sum(len(line) for line in lines) / 1e6
    started = time.monotonic()
    run = subprocess.run([GAME], input=b"\n".join(lines) + b"\n", stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, timeout=600)
    answers = run.stdout.count(NOTICE)
    return (f"{count} lines ({megabytes:.0f} MB; {long_lines} of 1-8 MB)",
            f"{answers} answers of {expected} expected, exit {run.returncode}, "
            f"{time.monotonic() - started:.1f} s")


def x_server_loss(runs):
    clean = 0
    for _ in range(runs):
        display = PrivateDisplay()
        game = Game(env=dict(os.environ, DISPLAY=display.name))
        if play_until_level_one(game):
            game.type(WINNING_SHOT[:random.randrange(len(WINNING_SHOT) + 1)])
            time.sleep(random.uniform(0, 2.5))  # aiming, in flight, the hit cue, level 2
        display.kill()
        status = game.finish()
        game.read_some(0.1)
        clean += status == 1 and game.restored() and LOST in game.shown
        game.close()
    return f"{runs} runs", f"{clean} clean endings (status 1, terminal restored)"


def cycles(what, count):
    out = subprocess.run([CYCLES, what, str(count)], stdout=subprocess.PIPE, check=True,
                         timeout=600, cwd=ROOT).stdout.decode().strip()
    match = re.search(r"resident (\d+) -> (\d+) kB, ([-\d.]+) kB per cycle", out)
    before, after, per_cycle = match.groups()
    return (f"{count} cycles",
            f"{int(after) - int(before)} kB in all, {float(per_cycle):.1f} kB per cycle")


def games_in_one_process(count):
    # Each game: Play Game, three misses, a key for the report; resident memory
    # read at the menu after the second game and after the last.
    game = Game()
    resident = {}
    at_menu = game.wait_for(OPTIONS_PROMPT) and wait_until(game.echoing)
    for number in range(1, count + 1):
        if not at_menu:
            break
        game.type(b"1\n")
        if not game.wait_for(LEVEL_ONE):
            break
        game.type(b"   ")  # the start aim hits the wall: three misses
        if not game.wait_for(REPORT_END, 60):
            break
        game.type(b"x")
        at_menu = game.wait_for(OPTIONS_PROMPT) and wait_until(game.echoing)
        with open(f"/proc/{game.process.pid}/status") as status:
            resident[number] = int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))
    game.close()
    if count not in resident or 2 not in resident:
        return f"{count} games", "FAILED: the game did not come back to the menu"
    grew = resident[count] - resident[2]
    return (f"{count} games",
            f"{grew} kB from game 2 to {count}, {grew / (count - 2):.0f} kB per game")


def long_fuzz(seconds):
    run = subprocess.run(["bash", os.path.join(ROOT, "scripts", "fuzz.sh"), "long", str(seconds)],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    log = run.stdout.decode(errors="replace")
    executed = re.findall(r"stat::number_of_executed_units:\s*(\d+)", log)
    inputs = executed[-1] if executed else "?"
    crashes = 0 if run.returncode == 0 else 1  # libFuzzer stops at the first
    return f"{inputs} inputs ({seconds} s)", f"{crashes} crashes" + (
        "" if run.returncode == 0 else f" (exit {run.returncode}, input kept in build-fuzz/)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=40, help="signal and X server runs")
    parser.add_argument("--fuzz-seconds", type=int, default=120)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    random.seed(seed)

    rows = []

    def row(name, result):
        rows.append((name,) + result)
        print(f"{name}: {result[0]}: {result[1]}", file=sys.stderr, flush=True)

    started = time.monotonic()
    row("signals at random moments", signals_at_random_moments(args.runs))
    row("key flood", key_flood(100_000))
    row("option lines", option_lines(10_000, 4))
    row("X server loss", x_server_loss(args.runs // 2))
    row("window cycles (RSS growth)", cycles("window", 300))
    row("window cycles with text and input (RSS growth)", cycles("input", 300))
    row("MIDI cycles (RSS growth)", cycles("midi", 1000))
    row("games in one process (RSS growth)", games_in_one_process(10))
    row("long fuzz", long_fuzz(args.fuzz_seconds))

    print(f"\nSoak run, seed {seed}, {(time.monotonic() - started) / 60:.1f} minutes:\n")
    print("| Sweep | Amount | Outcome |")
    print("|---|---|---|")
    for name, amount, outcome in rows:
        print(f"| {name} | {amount} | {outcome} |")


if __name__ == "__main__":
    main()
