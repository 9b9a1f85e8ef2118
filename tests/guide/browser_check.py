#!/usr/bin/env python3
"""The guide's HTML pages in a real browser: headless Chromium, driven over its
DevTools pipe, opens the index and every page linked from it, page by page.
On each, every picture must have loaded, every link inside the folder must
lead to a file there (and a #fragment to an element of that page), nothing
may come from outside the folder, and every code box must show the whole width
of its lines (long ones wrapped). Every page of the folder must be reached.
A picture of one page, as the browser shows it, is kept for a person to see.

Usage: browser_check.py HTML_DIR SCREENSHOT.png [PAGE]   (PAGE: shapes.html)
"""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-pipe", "--window-size=1024,1400",
]

# What a page holds, read once it has loaded: its pictures, links, resources and ids.
SURVEY = """(() => ({
  pictures: [...document.images].map(i => ({src: i.getAttribute('src'),
                                             loaded: i.complete && i.naturalWidth > 0})),
  links: [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href')),
  resources: [...document.querySelectorAll('img[src], script[src], link[href], iframe[src]')]
               .map(e => e.getAttribute('src') || e.getAttribute('href')),
  ids: [...document.querySelectorAll('[id]')].map(e => e.id),
  title: document.title,
  cut: [...document.querySelectorAll('pre, div.sourceCode')]
         .filter(e => e.scrollWidth > e.clientWidth)
         .map(e => ({shown: e.clientWidth, wide: e.scrollWidth,
                     line: e.textContent.split('\\n').reduce((a, b) => b.length > a.length ? b : a)}))
}))()"""


def high_fd(fd):
    """The same pipe end at a number above the standard ones and the pipe's own."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, 10)
    os.close(fd)
    return moved


class Browser:
    """Chromium, and the DevTools protocol over fds 3 (to it) and 4 (from it)."""

    def __init__(self, profile):
        to_browser_r, self.to_browser = map(high_fd, os.pipe())
        self.from_browser, from_browser_w = map(high_fd, os.pipe())

        def give_pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            ["chromium", *CHROMIUM_FLAGS, "--user-data-dir=" + profile, "about:blank"],
            preexec_fn=give_pipes, close_fds=False, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(profile, "chromium.log"), "w"))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        self.call("Page.enable", session=True)

    def message(self):
        while b"\0" not in self.buffer:
            part = os.read(self.from_browser, 1 << 20)
            if not part:
                raise RuntimeError("Chromium ended (its log: chromium.log in the profile)")
            self.buffer += part
        text, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(text)

    def call(self, method, session=False, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session:
            request["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        while True:
            answer = self.message()
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            self.events.append(answer)

    def wait_for_event(self, method):
        while True:
            event = self.events.pop(0) if self.events else self.message()
            if event.get("method") == method:
                return event

    def open(self, url):
        self.events = []
        self.call("Page.navigate", session=True, url=url)
        self.wait_for_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression,
                           returnByValue=True)
        return result["result"]["value"]

    def screenshot(self, path):
        shot = self.call("Page.captureScreenshot", session=True, format="png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def inside(folder, page, href):
    """The file and fragment a link of page leads to, or None for one outside."""
    parts = urllib.parse.urlsplit(href)
    if parts.scheme or parts.netloc:
        return None
    path = urllib.parse.unquote(parts.path)
    target = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
    return target, parts.fragment


def main(argv):
    if len(argv) not in (3, 4):
        print(__doc__)
        return 2
    folder = os.path.realpath(argv[1])
    screenshot = argv[2]
    shown = argv[3] if len(argv) == 4 else "shapes.html"
    problems = []
    profile = tempfile.mkdtemp()
    browser = Browser(profile)
    try:
        surveys = {}
        queue = [os.path.join(folder, "index.html")]
        wanted = {}  # page: the fragments links ask of it, with where they are
        while queue:
            page = queue.pop(0)
            if page in surveys:
                continue
            browser.open("file://" + urllib.parse.quote(page))
            survey = surveys[page] = browser.evaluate(SURVEY)
            name = os.path.relpath(page, folder)
            for picture in survey["pictures"]:
                if not picture["loaded"]:
                    problems.append("%s: the picture %s did not load" % (name, picture["src"]))
            # A scrollbar is no answer: where scrollbars take no room (phones,
            # and many desktops) they show only while scrolling, and the line
            # looks cut off.
            for box in survey["cut"]:
                problems.append("%s: a code box shows %d of its %d pixels' width: %s"
                                % (name, box["shown"], box["wide"], box["line"][:60]))
            for resource in survey["resources"]:
                if inside(folder, page, resource) is None:
                    problems.append("%s: %s comes from outside the folder" % (name, resource))
            for href in survey["links"]:
                target = inside(folder, page, href)
                if target is None:
                    problems.append("%s: a link leaves the folder: %s" % (name, href))
                    continue
                path, fragment = target
                if not path.startswith(folder + os.sep) or not os.path.isfile(path):
                    problems.append("%s: the link %s leads to no file of the folder" % (name, href))
                    continue
                if path.endswith(".html"):
                    queue.append(path)
                    if fragment:
                        wanted.setdefault(path, []).append((fragment, name, href))
            print("ok: %s (%d pictures, %d links)" % (name, len(survey["pictures"]),
                                                       len(survey["links"])))
        for path, asked in wanted.items():
            ids = set(surveys[path]["ids"])
            for fragment, name, href in asked:
                if urllib.parse.unquote(fragment) not in ids:
                    problems.append("%s: the link %s leads to no such place" % (name, href))
        for root, _, files in os.walk(folder):
            for file in files:
                path = os.path.join(root, file)
                if file.endswith(".html") and path not in surveys:
                    problems.append("%s is linked from no page" % os.path.relpath(path, folder))
        browser.open("file://" + urllib.parse.quote(os.path.join(folder, shown)))
        browser.screenshot(screenshot)
        print("The browser's picture of %s: %s" % (shown, screenshot))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    for problem in problems:
        print("FAILED: " + problem)
    if problems:
        return 1
    print("ok: %d pages, every picture loaded, every link inside the folder resolved"
          % len(surveys))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
