#!/usr/bin/env python3
"""quarn-studio's latency as a user meets it, in headless Chromium: for each data file, a burst
of keystrokes typed into a track line of its text, timed on the page's clock from the last key
(its input event) to the new print drawn on the canvas, debounce and all, and to the findings
and times drawn; interleaved, round by round, with the plain pipeline that a user runs by hand on
the same file (quarn, platex, dvipdfmx, pdftoppm -png at 96 dpi), timed here. Prints the medians
and 95th percentiles, and the targets as met or missed; fails on no time.

Usage: studio.py QUARN_STUDIO QUARN FONT_MAP ROUNDS DATAFILE...
"""
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "studio"))
from studio_browser import Studio, hooks, open_tape, start_browser, stop_browser, wait_for, wait_for_preview  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

studio_program, quarn, font_map = (os.path.abspath(a) for a in sys.argv[1:4])
rounds = int(sys.argv[4])
files = sys.argv[5:]
BURST = "abcde"


def p95(values):
    """The 95th percentile by nearest rank."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)]


def plain_pipeline(work, name):
    """quarn, platex, dvipdfmx and pdftoppm on WORK/NAME as a user runs them: the seconds of each."""
    stem = name[:-4]
    env = dict(os.environ, guess_input_kanji_encoding="0", openin_any="p")
    steps = (
        [quarn, name],
        ["platex", "-kanji=sjis", "-no-shell-escape", "-interaction=nonstopmode", stem + ".tex"],
        ["dvipdfmx", "-q", "-f", font_map, stem + ".dvi"],
        ["pdftoppm", "-png", "-r", "96", "-singlefile", stem + ".pdf", stem],
    )
    times = []
    for step in steps:
        start = time.perf_counter()
        done = subprocess.run(step, cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
        if done.returncode != 0 and step[0] != quarn:
            raise RuntimeError("%s failed on %s" % (step[0], name))
    return times


folder = tempfile.mkdtemp(prefix="quarn-studio-bench-")
plain = tempfile.mkdtemp(prefix="quarn-studio-plain-")
for f in files:
    shutil.copy(f, folder)
    shutil.copy(f, plain)
names = [os.path.basename(f) for f in files]
studio = Studio(studio_program, folder)
driver = start_browser()
results = {n: {"studio": [], "findings": [], "typeset": [], "plain": [], "steps": []} for n in names}
try:
    driver.get(studio.address)
    wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr")) >= len(names), 20)
    for name in names:
        if not open_tape(driver, name, 20, leave=True):
            raise RuntimeError("%s did not open" % name)
        if not wait_for_preview(driver, 60):
            raise RuntimeError("no preview of %s: %s" % (name, hooks(driver)["state"]))
        # The caret at the end of side A's first track: what is typed there prints on the card.
        line = driver.execute_script(
            "return Number(document.querySelector('fieldset.side[data-side=\"0\"] tbody tr').dataset.line)")
        driver.execute_script(
            "var t = document.getElementById('text'), lines = t.value.split('\\n'), at = 0;"
            "for (var i = 0; i < arguments[0]; i++) at += lines[i].length + (i + 1 < arguments[0] ? 1 : 0);"
            "t.focus(); t.setSelectionRange(at, at);", line)
        box = driver.find_element(By.ID, "text")
        for round_ in range(rounds + 1):
            # Type the burst, then take it back: every round changes the print.
            box.send_keys(BURST if round_ % 2 == 0 else Keys.BACKSPACE * len(BURST))
            h = wait_for_preview(driver, 30)
            shown = wait_for(lambda: (lambda k: k if k["findingsGeneration"] == k["generation"] else None)(hooks(driver)), 10)
            if not h or not shown:
                raise RuntimeError("%s: the page did not follow the typing: %s; the page said: %s" % (name, hooks(driver), driver.execute_script("return document.getElementById('status').textContent")))
            typeset = driver.execute_script("return document.getElementById('preview-state').textContent")
            steps = plain_pipeline(plain, name)
            if round_ == 0:
                continue  # the first round warms the caches and is not counted
            r = results[name]
            r["studio"].append(h["drawnAt"] - h["inputAt"])
            r["findings"].append(shown["findingsAt"] - shown["inputAt"])
            r["typeset"].append(float(typeset.split()[2]) if typeset.startswith("typeset in ") else float("nan"))
            r["plain"].append(sum(steps) * 1000)
            r["steps"].append([s * 1000 for s in steps])
finally:
    stop_browser(driver)
    studio.stop()
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(plain, ignore_errors=True)

print("%d rounds a file (after one to warm up), a burst of %d keys a round; ms" % (rounds, len(BURST)))
print()
print("| file | studio: key to print median | p95 | plain pipeline median | p95 | its quarn / platex / dvipdfmx / pdftoppm medians"
      " | server's typesetting median | the rest (pause, HTTP, drawing) median | findings on screen median | p95 |")
print("|---|---:|---:|---:|---:|---|---:|---:|---:|---:|")
worst = {"median": 0.0, "p95": 0.0, "findings": 0.0}
for name in names:
    r = results[name]
    steps = " / ".join("%.0f" % statistics.median(s[i] for s in r["steps"]) for i in range(4))
    rest = [a - b for a, b in zip(r["studio"], r["typeset"])]
    print("| %s | %.0f | %.0f | %.0f | %.0f | %s | %.0f | %.0f | %.1f | %.1f |" % (
        name, statistics.median(r["studio"]), p95(r["studio"]), statistics.median(r["plain"]), p95(r["plain"]), steps,
        statistics.median(r["typeset"]), statistics.median(rest), statistics.median(r["findings"]), p95(r["findings"])))
    worst["median"] = max(worst["median"], statistics.median(r["studio"]))
    worst["p95"] = max(worst["p95"], p95(r["studio"]))
    worst["findings"] = max(worst["findings"], p95(r["findings"]))
print()


def verdict(value, limit):
    return "met" if value <= limit else "missed"


print("target: key to print median at most 300 ms on each file: %s (largest %.0f ms)" % (verdict(worst["median"], 300), worst["median"]))
print("target: key to print p95 at most 600 ms on each file: %s (largest %.0f ms)" % (verdict(worst["p95"], 600), worst["p95"]))
print("target: findings and times on screen within 50 ms: %s (largest p95 %.1f ms)" % (verdict(worst["findings"], 50), worst["findings"]))
