#!/usr/bin/env python3
"""Writes a page of figures from its template: @MACHINE@ becomes the words
given, @RESULTS@ the contents of a file. Used by scripts/bench.sh and
scripts/soak.sh for docs/benchmarks.md and docs/soak.md.

Usage: scripts/fill-page.py TEMPLATE PAGE MACHINE RESULTS_FILE
"""
import sys

template, page, machine, results = sys.argv[1:5]
with open(template) as source, open(results) as figures:
    text = source.read().replace("@MACHINE@", machine)
    text = text.replace("@RESULTS@", figures.read().rstrip("\n"))
with open(page, "w") as out:
    out.write(text)
