#!/usr/bin/env python3
"""Times the catalogue page's filter in headless Chromium: for each query, the input event that
the filter answers, timed in the page with performance.now(), alone and with the layout that
shows its result (a read of offsetHeight forces it). Rounds take the queries in turn, each after
the empty query, so that every one changes which rows are shown. Prints the medians and the
largest, and the 50 ms target as met or missed.

Usage: catalog_filter.py PAGE RUNS
"""
import os
import shutil
import statistics
import sys

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

page, runs = sys.argv[1], int(sys.argv[2])
QUERIES = ["highway", "\u591c", "\uff48\uff49\uff47\uff48", "rain 19", "zzzz", "a"]
TIME_INPUT = """
var box = document.getElementById('filter');
box.value = '';
box.dispatchEvent(new Event('input'));
document.body.offsetHeight;
var t0 = performance.now();
box.value = arguments[0];
box.dispatchEvent(new Event('input'));
var t1 = performance.now();
document.body.offsetHeight;
var t2 = performance.now();
var shown = 0;
for (var r of document.getElementById('tapes').tBodies[0].rows) if (getComputedStyle(r).display !== 'none') shown++;
return [t1 - t0, t2 - t0, shown];
"""

options = Options()
options.add_argument("--headless=new")
options.add_argument("--no-sandbox")
options.add_argument("--window-size=1280,900")
driver = webdriver.Chrome(options=options, service=Service(shutil.which("chromedriver")))
try:
    driver.get("file://" + os.path.abspath(page))
    rows = driver.execute_script("return document.getElementById('tapes').tBodies[0].rows.length")
    load = driver.execute_script("var n = performance.getEntriesByType('navigation')[0];"
                                 "return [n.domContentLoadedEventEnd, n.loadEventEnd];")
    times = {q: ([], [], 0) for q in QUERIES}
    for _ in range(runs + 1):
        for q in QUERIES:
            alone, with_layout, shown = driver.execute_script(TIME_INPUT, q)
            times[q][0].append(alone)
            times[q][1].append(with_layout)
            times[q] = (times[q][0], times[q][1], shown)
finally:
    driver.quit()

print("%d tapes; page loaded and indexed (DOMContentLoaded) at %.0f ms, load event at %.0f ms" % (rows, load[0], load[1]))
print()
print("| query | tapes shown | filter ms (median / max) | filter and layout ms (median / max) |")
print("|---|---:|---:|---:|")
worst = 0.0
for q in QUERIES:
    alone, with_layout, shown = times[q]
    alone, with_layout = alone[1:], with_layout[1:]  # the first round warms up
    worst = max(worst, max(with_layout))
    print("| %s | %d | %.2f / %.2f | %.2f / %.2f |" % (q, shown, statistics.median(alone), max(alone),
                                                      statistics.median(with_layout), max(with_layout)))
print()
print("target: the filter answers within 50 ms at 1,000 tapes: %s (slowest with layout %.1f ms)"
      % ("met" if worst <= 50 else "missed", worst))
