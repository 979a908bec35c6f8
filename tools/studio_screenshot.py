#!/usr/bin/env python3
"""Remakes docs/studio.png, the README's picture of quarn-studio: the real program on a copy of
the examples, its page in headless Chromium with examples/AUTUMN.DAT open and its print drawn.

Usage: tools/studio_screenshot.py QUARN_STUDIO [OUT.png]   (default docs/studio.png)
Needs chromium, chromium-driver, python3-selenium and the TeX tools (Debian packages).
"""
import os
import shutil
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(root, "tests", "studio"))
from studio_browser import Studio, open_tape, start_browser, stop_browser, wait_for_preview  # noqa: E402

program = os.path.abspath(sys.argv[1])
out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "docs", "studio.png"))
folder = tempfile.mkdtemp(prefix="quarn-studio-shot-")
tapes = os.path.join(folder, "tapes")
shutil.copytree(os.path.join(root, "examples"), tapes)
studio = Studio(program, tapes)
driver = start_browser(1600, 1000)
try:
    driver.get(studio.address)
    if not open_tape(driver, "AUTUMN.DAT", 20) or not wait_for_preview(driver, 60):
        sys.exit("studio_screenshot: AUTUMN.DAT's print was not drawn")
    driver.execute_script("document.activeElement.blur(); window.scrollTo(0, 0)")
    driver.save_screenshot(out)
finally:
    stop_browser(driver)
    studio.stop()
    shutil.rmtree(folder, ignore_errors=True)
print("studio_screenshot: wrote " + out)
