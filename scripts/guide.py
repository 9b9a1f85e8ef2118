#!/usr/bin/env python3
"""Keeps the guide (docs/guide) true to the libraries and to its programs.

  guide.py check [--runs DIR]   every call of both headers has a section; every
                                program in docs/guide/examples is shown, and each
                                copy in a page is the file as it stands; every
                                picture a page shows is there; the Windows build
                                commands of getting-started.md are those of the
                                zip's README.txt. With DIR (what
                                scripts/guide-examples.sh kept): each output a
                                page shows is what its program printed, and each
                                picture in docs/guide/images is, pixel for
                                pixel, what its program draws now.
  guide.py update [--runs DIR]  writes the programs' copies into the pages from
                                the files, and with DIR the outputs and the
                                pictures from the runs.
  guide.py close-window ID      asks the X window ID to close, as a window
                                manager's close box does.

A page marks what it copies with a comment on the line before a fenced block:
<!-- example: circle.cpp --> (a file of docs/guide/examples) or
<!-- output: LABEL --> (LABEL.txt of a run: the command, then what it printed).
"""
import ctypes
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUIDE = os.path.join(ROOT, "docs", "guide")
EXAMPLES = os.path.join(GUIDE, "examples")
IMAGES = os.path.join(GUIDE, "images")
HEADERS = [os.path.join(ROOT, "include", h) for h in ("graphics_lib.h", "tonex_lib.h")]
WINDOWS_README = os.path.join(ROOT, "docs", "windows-readme.txt")

MARKER = re.compile(r"^<!-- (example|output): (\S+) -->$")
FENCE = re.compile(r"^```")
# A declaration begins at the start of a line: a type, then the call's name and "(".
DECLARATION = re.compile(r"^[A-Za-z_][\w \*]*?\b(\w+)\(")
HEADING = re.compile(r"^#{1,6} ")
IMAGE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
# A command of an indented block: how the Windows part builds a program.
BUILD_COMMAND = re.compile(r"^ {4}(g\+\+|cmake|export) ")


def pages():
    return sorted(glob.glob(os.path.join(GUIDE, "*.md")))


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def calls(header):
    """The names of the calls a header declares, in its order."""
    names = []
    in_comment = False
    for line in read(header).splitlines():
        if in_comment:
            in_comment = "*/" not in line
            continue
        if line.startswith("/*") and "*/" not in line:
            in_comment = True
            continue
        match = DECLARATION.match(line)
        if match and not line.startswith(("#", "typedef", "extern", "struct", "enum")):
            names.append(match.group(1))
    return names


def blocks(lines):
    """Each marked block of a page: (kind, name, first content line, end line)."""
    found = []
    i = 0
    while i < len(lines):
        match = MARKER.match(lines[i])
        if match and i + 1 < len(lines) and FENCE.match(lines[i + 1]):
            end = i + 2
            while end < len(lines) and lines[end] != "```":
                end += 1
            found.append((match.group(1), match.group(2), i + 2, end))
            i = end
        elif match:
            found.append((match.group(1), match.group(2), None, None))
        i += 1
    return found


def example_files():
    """The guide's programs and build files, relative to its examples folder."""
    names = []
    for path in sorted(glob.glob(os.path.join(EXAMPLES, "**", "*"), recursive=True)):
        relative = os.path.relpath(path, EXAMPLES)
        if os.path.isfile(path) and relative != "CMakeLists.txt":
            names.append(relative)
    return names


def content_of(kind, name, runs):
    """What a marked block must hold, or None when its run was left out here."""
    if kind == "example":
        return read(os.path.join(EXAMPLES, name)).rstrip("\n")
    if os.path.exists(os.path.join(runs, name + ".skipped")):
        return None
    return read(os.path.join(runs, name + ".txt")).rstrip("\n")


def pixels(png):
    """The picture as netpbm's bytes: the same pixels give the same bytes."""
    return subprocess.run(["pngtopnm", png], check=True, capture_output=True).stdout


def differing_pixels(a, b):
    """How many pixels of two pictures differ, or None when their sizes do."""
    pa, pb = pixels(a), pixels(b)
    header_a, header_b = pa.split(b"\n", 3)[:3], pb.split(b"\n", 3)[:3]
    if header_a != header_b:
        return None
    body_a, body_b = pa.split(b"\n", 3)[3], pb.split(b"\n", 3)[3]
    if body_a == body_b:
        return 0
    return sum(1 for i in range(0, len(body_a), 3) if body_a[i:i + 3] != body_b[i:i + 3])


class Report:
    def __init__(self):
        self.problems = []

    def __call__(self, text):
        self.problems.append(text)

    def finish(self, what):
        for problem in self.problems:
            print("FAILED: " + problem)
        if self.problems:
            print("%d problems in %s" % (len(self.problems), what))
            return 1
        print("ok: " + what)
        return 0


def check_sections(report, texts):
    headings = [line for text in texts.values() for line in text.splitlines()
                if HEADING.match(line)]
    for header in HEADERS:
        for name in calls(header):
            if not any("`%s`" % name in h or "`%s(" % name in h for h in headings):
                report("%s: %s has no section in the guide" % (os.path.basename(header), name))


def check_copies(report, texts, runs):
    shown = set()
    for page, text in texts.items():
        lines = text.splitlines()
        for kind, name, first, end in blocks(lines):
            where = "%s: %s %s" % (os.path.basename(page), kind, name)
            if first is None:
                report(where + ": no fenced block after the mark")
                continue
            if kind == "example":
                shown.add(name)
                if not os.path.isfile(os.path.join(EXAMPLES, name)):
                    report(where + ": no such file in docs/guide/examples")
                    continue
            elif runs is None:
                continue
            elif not (os.path.exists(os.path.join(runs, name + ".txt")) or
                      os.path.exists(os.path.join(runs, name + ".skipped"))):
                report(where + ": no such run in " + runs)
                continue
            expected = content_of(kind, name, runs)
            if expected is None:
                print("skipped: %s (%s)" % (where, read(os.path.join(runs, name + ".skipped")).strip()))
                continue
            copy = lines[first:end]
            if copy != expected.split("\n"):
                source = "the file" if kind == "example" else "what it printed"
                difference = difflib.unified_diff(copy, expected.split("\n"), "the page", source,
                                                  lineterm="")
                report("%s differs from %s (guide.py update writes it):\n%s"
                       % (where, source, "\n".join(difference)))
    for name in example_files():
        if name not in shown:
            report("docs/guide/examples/%s is shown on no page" % name)


def check_images(report, texts):
    used = set()
    for page, text in texts.items():
        for target in IMAGE.findall(text):
            used.add(os.path.normpath(os.path.join(GUIDE, target)))
            if not os.path.isfile(os.path.join(GUIDE, target)):
                report("%s: no picture %s" % (os.path.basename(page), target))
    for picture in glob.glob(os.path.join(IMAGES, "*.png")):
        if os.path.normpath(picture) not in used:
            report("images/%s is shown on no page" % os.path.basename(picture))


def check_windows_commands(report, texts):
    """The Windows part of getting-started.md builds first.cpp with the commands
    that README.txt gives for my_program.cpp, word for word, so that the two
    cannot drift apart."""
    text = texts[os.path.join(GUIDE, "getting-started.md")]
    part = text[text.index("\n## On Windows\n"):]
    part = part[:part.find("\n## ", 1)] if "\n## " in part[1:] else part
    readme = {line.strip() for line in read(WINDOWS_README).splitlines()}
    commands = [line for line in part.splitlines() if BUILD_COMMAND.match(line)]
    if not commands:
        report("getting-started.md: no build commands in its Windows part")
    for line in commands:
        if re.sub(r"\bfirst\b", "my_program", line.strip()) not in readme:
            report("getting-started.md: a Windows build command that README.txt "
                   "(docs/windows-readme.txt, with my_program for first) does not give:\n  "
                   + line.strip())


def check_pictures(report, runs):
    made = {os.path.basename(p) for p in glob.glob(os.path.join(runs, "*.png"))}
    kept = {os.path.basename(p) for p in glob.glob(os.path.join(IMAGES, "*.png"))}
    for name in sorted(kept - made):
        report("images/%s: no program of the guide draws it" % name)
    for name in sorted(made - kept):
        report("images/%s is missing: the program draws %s/%s" % (name, runs, name))
    for name in sorted(made & kept):
        differing = differing_pixels(os.path.join(IMAGES, name), os.path.join(runs, name))
        if differing is None:
            report("images/%s: another size than its program draws now (%s/%s)" % (name, runs, name))
        elif differing:
            report("images/%s: %d pixels differ from what its program draws now (%s/%s)"
                   % (name, differing, runs, name))


def check(runs):
    texts = {page: read(page) for page in pages()}
    report = Report()
    check_sections(report, texts)
    check_copies(report, texts, runs)
    check_images(report, texts)
    check_windows_commands(report, texts)
    if runs:
        check_pictures(report, runs)
    return report.finish("the guide" + (" and what its programs do" if runs else ""))


def update(runs):
    for page in pages():
        lines = read(page).splitlines()
        for kind, name, first, end in reversed(blocks(lines)):
            if first is None or (kind == "output" and runs is None):
                continue
            if kind == "output" and not os.path.exists(os.path.join(runs, name + ".txt")):
                continue
            lines[first:end] = content_of(kind, name, runs).split("\n")
        with open(page, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
    if runs:
        for old in glob.glob(os.path.join(IMAGES, "*.png")):
            os.remove(old)
        os.makedirs(IMAGES, exist_ok=True)
        for picture in glob.glob(os.path.join(runs, "*.png")):
            shutil.copy(picture, IMAGES)
    return 0


# ---- The close box ------------------------------------------------------------------

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("rest_of_xevent", ctypes.c_long * 12)]


def close_window(window):
    """WM_DELETE_WINDOW in WM_PROTOCOLS, as a window manager sends it."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(ClientMessage)]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        print("no X display")
        return 1
    message = ClientMessage(type=33, window=window, format=32)  # 33: ClientMessage
    message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    sent = x.XSendEvent(display, window, 0, 0, ctypes.byref(message))
    x.XSync(display, 0)
    x.XCloseDisplay(display)
    return 0 if sent else 1


def main(argv):
    if len(argv) >= 2 and argv[1] == "close-window" and len(argv) == 3:
        return close_window(int(argv[2], 0))
    if len(argv) in (2, 4) and argv[1] in ("check", "update"):
        runs = None
        if len(argv) == 4:
            if argv[2] != "--runs":
                return usage()
            runs = os.path.abspath(argv[3])
        return check(runs) if argv[1] == "check" else update(runs)
    return usage()


def usage():
    print("usage: guide.py check|update [--runs DIR] | close-window ID", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
