"""quarn-studio and headless Chromium, started as a user starts them, for the page's test, its
benchmark and its screenshot: the real program on a folder, with --no-browser and --port 0, and
the address it prints opened in a fresh Chromium profile."""
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

ADDRESS = re.compile(r"http://(?:127\.0\.0\.1|localhost):[0-9]+/#key=[^\s\"']+")


class Studio:
    """quarn-studio serving FOLDER; .address is the address it printed, .output what it said."""

    def __init__(self, program, folder, timeout=20):
        self.process = subprocess.Popen([program, "--no-browser", "--port", "0", folder], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
        self.output = []
        self.address = None
        found = threading.Event()

        def read():
            for line in self.process.stdout:
                self.output.append(line)
                match = ADDRESS.search(line)
                if match and self.address is None:
                    self.address = match.group(0)
                    found.set()
            found.set()

        threading.Thread(target=read, daemon=True).start()
        found.wait(timeout)
        if self.address is None:
            self.stop()
            raise RuntimeError("quarn-studio printed no address: " + "".join(self.output))
        self.base = self.address.split("/#")[0]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def start_browser(width=1600, height=1000):
    """Headless Chromium on a profile of its own, with nothing fetched behind the page's back."""
    profile = tempfile.mkdtemp(prefix="quarn-studio-chromium-")
    options = Options()
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=1"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    # Dialogs (confirm, beforeunload) are left open for the test to answer.
    options.set_capability("unhandledPromptBehavior", "ignore")
    chromedriver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    driver = webdriver.Chrome(options=options, service=Service(chromedriver))
    driver.set_page_load_timeout(30)
    driver.quarn_profile = profile
    return driver


def stop_browser(driver):
    try:
        driver.quit()
    finally:
        shutil.rmtree(driver.quarn_profile, ignore_errors=True)


def wait_for(condition, timeout=10.0, step=0.01):
    """condition()'s first true value within `timeout` seconds, else None."""
    end = time.time() + timeout
    while True:
        try:
            value = condition()
        except Exception:  # a page between two states: ask again
            value = None
        if value:
            return value
        if time.time() > end:
            return None
        time.sleep(step)


def open_tape(driver, name, timeout=10.0, leave=False):
    """Clicks the tape NAME in the list and waits for its text and its form; with LEAVE, lets the
    changes of the tape open before go when the page asks."""
    button = wait_for(lambda: driver.execute_script(
        "var rows = document.querySelectorAll('#tapes tbody tr');"
        "for (var i = 0; i < rows.length; i++) if (rows[i].dataset.name === arguments[0])"
        " return rows[i].querySelector('button.open-tape'); return null;", name), timeout)
    if button is None:
        raise RuntimeError("no tape %s in the list" % name)
    button.click()
    if leave:
        try:
            driver.switch_to.alert.accept()
        except Exception:  # nothing was unsaved: no question
            pass
    return wait_for(lambda: driver.execute_script(
        "var f = document.getElementById('findings'), t = document.getElementById('text');"
        "return document.getElementById('file-name').textContent === arguments[0] &&"
        " f.dataset.generation === t.dataset.generation;", name), timeout)


# The page's hooks: the text's generation, when its last key came, and which generation the
# canvas and the findings show, with when they were drawn (performance.now()).
HOOKS = """
var t = document.getElementById('text'), c = document.getElementById('preview'), f = document.getElementById('findings');
return {generation: Number(t.dataset.generation || -1), inputAt: Number(t.dataset.inputAt || 0),
        drawnSeq: Number(c.dataset.seq || -1), drawnAt: Number(c.dataset.drawnAt || 0),
        failedSeq: Number(c.dataset.failedSeq || -1),
        findingsGeneration: Number(f.dataset.generation || -1), findingsAt: Number(f.dataset.drawnAt || 0),
        state: document.getElementById('preview-state').textContent};
"""


def hooks(driver):
    return driver.execute_script(HOOKS)


def wait_for_preview(driver, timeout=30.0):
    """Waits until the canvas shows the print of the text now in the editor; the hooks, or None."""
    def drawn():
        h = hooks(driver)
        return h if h["drawnSeq"] == h["generation"] and h["generation"] >= 0 else None
    return wait_for(drawn, timeout, 0.005)
