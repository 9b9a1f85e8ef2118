#!/usr/bin/env python3
"""The prefix check's program in a real browser: its folder served by
python3 -m http.server on 127.0.0.1, the page opened in headless Chromium
(driven over its DevTools pipe by the guide's browser_check.Browser), the
program's console read until it prints "done", then a screenshot, whose
pixels must show what it drew: the background, the filled rectangle, the
picture the right way up, and the 640x480 canvas's edges. Prints the console
and each check; the status is 0 when every check held.

Usage: prefix_check.py DIR SCREENSHOT.png   (DIR holds prefix_check.html)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "guide"))
from browser_check import Browser  # noqa: E402

WAIT_SECONDS = 180  # the page loads about 2 MB and encodes four sound files
# (x, y, colour, what): the scene of prefix_check.cpp on prefix_check.html's
# grey page, the canvas at its top left.
PIXELS = [
    (20, 20, (0, 0, 64), "the cleared background"),
    (200, 150, (255, 0, 0), "the filled rectangle"),
    (101, 101, (255, 0, 0), "the rectangle's top left corner"),
    (98, 98, (0, 0, 64), "outside the rectangle"),
    (424, 308, (255, 128, 0), "the picture's top half"),
    (424, 324, (0, 160, 0), "the picture's bottom half"),
    (639, 479, (0, 0, 64), "the canvas's last pixel"),
    (645, 100, (128, 128, 128), "the page right of the canvas"),
    (100, 485, (128, 128, 128), "the page below the canvas"),
]
TOLERANCE = 2


def serve(folder):
    """python3 -m http.server on a free port of 127.0.0.1; returns it and its port."""
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
         "--directory", folder], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = server.stdout.readline()  # Serving HTTP on 127.0.0.1 port N (...) ...
    words = line.split()
    if "port" not in words:
        server.kill()
        raise RuntimeError("http.server did not start: %r" % line)
    return server, int(words[words.index("port") + 1])


def console_text(event):
    """A console call's or an uncaught exception's text, or None."""
    params = event.get("params", {})
    if event.get("method") == "Runtime.consoleAPICalled":
        return " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
    if event.get("method") == "Runtime.exceptionThrown":
        details = params["exceptionDetails"]
        return "exception: " + details.get("exception", {}).get("description", details["text"])
    return None


def read_console(browser, deadline):
    """The page's console lines up to the program's "done", or to the deadline."""
    lines = []
    while time.monotonic() < deadline:
        browser.evaluate("0")  # any answer brings the events that came before it
        while browser.events:
            text = console_text(browser.events.pop(0))
            if text is None:
                continue
            print("console: " + text)
            lines.append(text)
            if text.startswith("done"):
                return lines
        time.sleep(0.2)
    lines.append("FAILED: no \"done\" within %d s" % WAIT_SECONDS)
    return lines


def read_ppm(data):
    """Width, height and RGB bytes of a binary PPM (pngtopnm's output)."""
    fields, at = [], 2
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[at:end]))
        at = end
    width, height, _ = fields
    return width, height, data[at + 1:]


def check_pixels(screenshot):
    ppm = subprocess.run(["pngtopnm", screenshot], check=True, capture_output=True).stdout
    width, _, rgb = read_ppm(ppm)
    problems = []
    for x, y, wanted, what in PIXELS:
        at = 3 * (y * width + x)
        got = tuple(rgb[at:at + 3])
        close = all(abs(g - w) <= TOLERANCE for g, w in zip(got, wanted))
        print("%s: pixel (%d, %d), %s: %s (wanted %s)"
              % ("ok" if close else "FAILED", x, y, what, got, wanted))
        if not close:
            problems.append(what)
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    folder, screenshot = argv[1], argv[2]
    server, port = serve(folder)
    profile = tempfile.mkdtemp()
    browser = None
    try:
        browser = Browser(profile)
        browser.call("Runtime.enable", session=True)
        browser.events = []
        # Not Browser.open: the console lines that come before the load event
        # are kept.
        browser.call("Page.navigate", session=True,
                     url="http://127.0.0.1:%d/prefix_check.html" % port)
        lines = read_console(browser, time.monotonic() + WAIT_SECONDS)
        browser.screenshot(screenshot)
        print("The browser's picture: " + screenshot)
    finally:
        if browser:
            browser.close()
        server.kill()
        server.wait()
        shutil.rmtree(profile, ignore_errors=True)
    failed = [line for line in lines if line.startswith(("FAILED", "exception"))]
    if not lines[-1].startswith("done: drawn,"):
        failed.append("the scene was not drawn")
    failed += check_pixels(screenshot)
    if failed:
        print("FAILED: %d checks" % len(failed))
        return 1
    print("ok: the program ran in the browser, drew its scene and read back every sound file")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
