#!/usr/bin/env python3
"""quarn-catalog's page in a real browser: headless Chromium driven by Selenium loads the page
from a file, filters it as a user types (Japanese, full-width and half-width forms, letters with
or without accents, the match marked), sorts a
column both ways, opens a preview link, shows hostile texts as text with nothing run, and lets its
Content-Security-Policy block a load from outside (checked against a page without one, where
the same load arrives). Screenshots and the printed page stay in WORK_DIR.

Usage: browser_test.py QUARN_CATALOG SOURCE_DIR WORK_DIR
"""
import base64
import http.server
import os
import shutil
import subprocess
import sys
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

catalog, source_dir, work = sys.argv[1:4]
work = os.path.abspath(work)
started = time.time()
failures = []


def expect(name, condition, detail=""):
    if condition:
        print("ok %-50s %6.1f s" % (name, time.time() - started))
    else:
        print("FAIL", name, detail)
        failures.append(name)


def write_sjis(path, lines):
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp932"))


# ---- the collection: the examples, one with its preview, and tapes with hostile texts

shutil.rmtree(work, ignore_errors=True)
tapes = os.path.join(work, "tapes")
shutil.copytree(os.path.join(source_dir, "examples"), tapes)
shutil.copy(os.path.join(source_dir, "docs", "TAPE.png"), os.path.join(tapes, "TAPE.png"))
HOSTILE_TITLE = "<script>alert(1)</script>!"
HOSTILE_TITLE2 = '"><img src=x onerror=alert(2)>!'
HOSTILE_TRACK = "<img src=x onerror=\"document.title='pwned'\">!"
write_sjis(os.path.join(tapes, "hostile.dat"),
           ["*T", HOSTILE_TITLE, HOSTILE_TITLE2, "*A", HOSTILE_TRACK, "</td></tr></table><b>bold?</b>!", "*"])
# A name that needs escaping in a link, with a preview of its own.
odd = "it's <b> & \"q\" #1"
write_sjis(os.path.join(tapes, odd + ".dat"), ["*T", "Odd Name", "*"])
shutil.copy(os.path.join(source_dir, "docs", "LIVE.png"), os.path.join(tapes, odd + ".png"))
# Full-width Latin letters, half-width katakana (marked as unprintable) and ASCII, to match alike.
write_sjis(os.path.join(tapes, "forms.dat"), ["*T", "ＦＵＬＬ ｗｉｄｔｈ", "ﾃｰﾌﾟ", "*A", "Plain Ascii", "*"])
TAPE_COUNT = 9

page = os.path.join(work, "catalog.html")
made = subprocess.run([catalog, "-o", page, tapes], capture_output=True, text=True)
expect("catalogue written", made.returncode == 0 and os.path.isfile(page), made.stderr)

# ---- the browser

options = Options()
options.add_argument("--headless=new")
options.add_argument("--no-sandbox")  # CI runs as root
options.add_argument("--window-size=1280,900")
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
chromedriver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
driver = webdriver.Chrome(options=options, service=Service(chromedriver))
driver.set_page_load_timeout(30)


def severe_messages():
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def no_alert():
    try:
        driver.switch_to.alert
        return False
    except NoAlertPresentException:
        return True


def shown_titles():
    rows = driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr")
    return [r.find_element(By.CSS_SELECTOR, "td.title").text.split("\n")[0] for r in rows if r.is_displayed()]


def type_filter(text):
    box = driver.find_element(By.ID, "filter")
    box.clear()
    # clear() sends no input event; the page filters on input, as when a user deletes the text.
    driver.execute_script("arguments[0].dispatchEvent(new Event('input'))", box)
    if text:
        box.send_keys(text)
    return shown_titles()


try:
    driver.get("file://" + os.path.abspath(page))
    time.sleep(0.5)
    expect("no console errors on loading", severe_messages() == [])
    expect("no alert", no_alert())
    expect("title", driver.title == "Cassette catalogue", driver.title)
    expect("script ran (the policy's hash is right)", driver.find_element(By.ID, "shown").text == "9 tapes",
           driver.find_element(By.ID, "shown").text)

    # Hostile texts are text: shown whole, no element made of them, nothing run.
    hostile = [r for r in driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr") if "alert(1)" in r.text][0]
    title_cell = hostile.find_element(By.CSS_SELECTOR, "td.title").text
    expect("hostile title shown as text", title_cell == HOSTILE_TITLE + "\n" + HOSTILE_TITLE2, title_cell)
    tracks = driver.execute_script(
        "return Array.prototype.map.call(arguments[0].querySelectorAll('li'), function (li) {"
        " return li.textContent; })", hostile)
    expect("hostile tracks shown as text", tracks == ["1. " + HOSTILE_TRACK, "2. </td></tr></table><b>bold?</b>!"],
           tracks)
    expect("no element from the texts", driver.execute_script(
        "return document.querySelectorAll('tbody b, tbody script, tbody img:not([src$=\".png\"])').length") == 0)
    expect("only the previews are images", len(driver.find_elements(By.TAG_NAME, "img")) == 2)
    expect("nothing run from the texts", driver.title == "Cassette catalogue" and no_alert())

    # The filter, as the user types.
    expect("all shown", len(type_filter("")) == TAPE_COUNT)
    expect("an English word", type_filter("thunder") == ["Live at Harbour Hall"], shown_titles())
    expect("a word in two tapes", type_filter("road") == ["Live at Harbour Hall", "Road Songs"], shown_titles())
    expect("two words, both needed", type_filter("harbor lights") == ["Autumn Drive"], shown_titles())
    expect("a date", type_filter("2026.08") == ["Road Songs"], shown_titles())
    expect("Japanese", type_filter("秋のドライブ") == ["Autumn Drive"], shown_titles())
    expect("full-width typed, ASCII written", type_filter("ＡＳＣＩＩ") == ["ＦＵＬＬ ｗｉｄｔｈ"], shown_titles())
    expect("ASCII typed, full-width written", type_filter("Full Width") == ["ＦＵＬＬ ｗｉｄｔｈ"], shown_titles())
    expect("full-width katakana typed, half-width written", type_filter("テープ") == ["ＦＵＬＬ ｗｉｄｔｈ"],
           shown_titles())
    expect("markup shown plainly and found", type_filter("live at") == ["Live at Harbour Hall"], shown_titles())
    expect("the count follows", driver.find_element(By.ID, "shown").text == "1 of 9 tapes")
    expect("nothing found", type_filter("zzzz") == [] and driver.find_element(By.ID, "none").is_displayed())
    expect("all again", len(type_filter("")) == TAPE_COUNT and not driver.find_element(By.ID, "none").is_displayed())

    # The side totals and the tape that the mix names.
    mix = [r for r in driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr") if "Night Drive Mix" in r.text][0]
    times = mix.find_element(By.CSS_SELECTOR, "td.time").text
    expect("side totals", times == "A 29:50\nB 18:15", times)
    expect("the tape named", mix.find_element(By.CSS_SELECTOR, "td[data-label=Tape]").text == "C60, fits")

    # Sorting by date: oldest first, the tapes without a date last; then newest first.
    date_button = driver.find_element(By.XPATH, "//thead//button[text()='Date']")
    date_button.click()
    dated = ["Autumn Drive", "深夜のジャズ・セッション", "Live at Harbour Hall", "Road Songs", "Night Drive Mix"]
    expect("sorted by date", shown_titles()[:5] == dated, shown_titles())
    expect("no date last", len(shown_titles()) == TAPE_COUNT)
    head = driver.find_element(By.XPATH, "//thead//th[button[text()='Date']]")
    expect("marked ascending", head.get_attribute("aria-sort") == "ascending")
    date_button.click()
    expect("sorted by date, newest first", shown_titles()[:5] == dated[::-1], shown_titles())
    expect("the filter still works after sorting", type_filter("thunder") == ["Live at Harbour Hall"])
    type_filter("")

    driver.save_screenshot(os.path.join(work, "catalog.png"))
    pdf = driver.execute_cdp_cmd("Page.printToPDF", {"printBackground": False})
    with open(os.path.join(work, "catalog-print.pdf"), "wb") as f:
        f.write(base64.b64decode(pdf["data"]))
    driver.set_window_size(412, 915)
    driver.save_screenshot(os.path.join(work, "catalog-phone.png"))
    phone_width = driver.execute_script("return document.documentElement.scrollWidth")
    expect("fits a phone's width", phone_width <= 412, phone_width)
    driver.set_window_size(1280, 900)

    # A preview link with a name that needed escaping opens that very file.
    link = [a for a in driver.find_elements(By.CSS_SELECTOR, "a.png") if "/it%27s" in a.get_attribute("href")][0]
    link.click()
    time.sleep(0.5)
    opened = driver.current_url
    expect("preview link opens the file",
           opened.endswith("/tapes/it%27s%20%3Cb%3E%20%26%20%22q%22%20%231.png"), opened)
    expect("the preview shows", driver.execute_script(
        "return document.images.length === 1 && document.images[0].naturalWidth > 0"))
    driver.back()
    time.sleep(0.3)
    driver.get_log("browser")

    # Texts as typed: the converter's spellings shown as the characters, found with or without
    # their accents, in any case and width, and the match marked. UTF-8 files are read as
    # quarn-convert converts them; one data file holds the spelling itself. Motown is the near
    # miss that a filter folding too much would find.
    plain = os.path.join(work, "plain")
    os.makedirs(plain)
    # The files are numbered: a name holding the word would be found by the name.
    for name, title in (("t1", "Mot\u00f6rhead"), ("t2", "Les Champs-\u00c9lys\u00e9es"),
                        ("t3", "Dvo\u0159\u00e1k"), ("t4", "Motown Hits"), ("t5", "ABC Songs")):
        with open(os.path.join(plain, name + ".dat"), "w", encoding="utf-8") as f:
            f.write("#T\n%s\n*\n#A\nOne \u2014 Two\n*\n" % title)
    write_sjis(os.path.join(plain, "t6.dat"), ["#T", "Chansons fran\\c{c}aises", "*"])
    made = subprocess.run([catalog, "-o", os.path.join(work, "plain.html"), plain], capture_output=True, text=True)
    expect("plain-text catalogue written", made.returncode == 0, made.stderr)
    driver.get("file://" + os.path.join(work, "plain.html"))
    time.sleep(0.3)

    def marked_titles():
        return driver.execute_script(
            "return Array.prototype.map.call(document.querySelectorAll('tbody tr:not([hidden]) td.title mark.hit'),"
            " function (m) { return m.textContent; })")

    expect("spellings shown as typed", sorted(type_filter("")) == sorted(
        ["Mot\u00f6rhead", "Les Champs-\u00c9lys\u00e9es", "Dvo\u0159\u00e1k", "Motown Hits", "ABC Songs",
         "Chansons fran\u00e7aises"]), shown_titles())
    for typed, titles, marks in (
            ("motorhead", ["Mot\u00f6rhead"], ["Mot\u00f6rhead"]),
            ("Mot\u00f6rhead", ["Mot\u00f6rhead"], ["Mot\u00f6rhead"]),
            ("MOTORHEAD", ["Mot\u00f6rhead"], ["Mot\u00f6rhead"]),
            ("elysees", ["Les Champs-\u00c9lys\u00e9es"], ["\u00c9lys\u00e9es"]),
            ("\u00c9lys\u00e9es", ["Les Champs-\u00c9lys\u00e9es"], ["\u00c9lys\u00e9es"]),
            ("dvorak", ["Dvo\u0159\u00e1k"], ["Dvo\u0159\u00e1k"]),
            ("francaises", ["Chansons fran\u00e7aises"], ["fran\u00e7aises"]),
            ("\uff21\uff22\uff23", ["ABC Songs"], ["ABC"]),
            ("mot", ["Mot\u00f6rhead", "Motown Hits"], ["Mot", "Mot"]),
            ("motorheads", [], [])):
        got = type_filter(typed)
        expect("the filter finds %r" % typed, sorted(got) == sorted(titles), got)
        # A row is marked as it comes into view, which a row shown again does after the input event.
        for _ in range(20):
            if sorted(marked_titles()) == sorted(marks):
                break
            time.sleep(0.05)
        expect("the match of %r marked" % typed, sorted(marked_titles()) == sorted(marks), marked_titles())
    type_filter("\u2014")
    expect("a dash spelt --- found as typed", len(shown_titles()) == 5 and driver.execute_script(
        "return document.querySelectorAll('tbody tr:not([hidden]) li mark.hit').length") == 5, shown_titles())
    # On a short window only the rows in view are marked; the last is marked once scrolled to.
    driver.set_window_size(1280, 300)
    type_filter("one")
    last_row = "var shown = document.querySelectorAll('tbody tr:not([hidden])'); var last = shown[shown.length - 1];"
    last_marks = last_row + " return last.querySelectorAll('mark.hit').length"
    expect("a row out of view not marked yet", driver.execute_script(last_marks) == 0)
    driver.execute_script(last_row + " last.scrollIntoView()")
    for _ in range(20):
        if driver.execute_script(last_marks) == 1:
            break
        time.sleep(0.05)
    expect("the row marked once in view", driver.execute_script(last_marks) == 1)
    driver.set_window_size(1280, 900)
    expect("no mark left once the filter is empty", type_filter("") != [] and driver.execute_script(
        "return document.querySelectorAll('mark.hit').length") == 0)

    # The longest texts of the time and tape cells (a side with untimed lines, both sides over
    # their tape) stay inside their cells, on a wide and a narrow screen and on paper.
    timed = os.path.join(work, "timed")
    os.makedirs(timed)
    write_sjis(os.path.join(timed, "untimed.dat"),
               ["% tape: C46", "*T", "Untimed", "*", "*A", "One 10:00", "Two", "Three", "*", "*B", "Four 1:00",
                "Five", "*"])
    write_sjis(os.path.join(timed, "over.dat"),
               ["% tape: C46", "*T", "Over", "*", "*A", "Suite 1:02:03", "*", "*B", "Other Suite 59:59", "*"])
    made = subprocess.run([catalog, "-o", os.path.join(work, "timed.html"), timed], capture_output=True, text=True)
    expect("timed catalogue written", made.returncode == 0, made.stderr)
    driver.get("file://" + os.path.join(work, "timed.html"))
    time.sleep(0.3)
    overrun = """return Array.prototype.concat.apply([], Array.prototype.map.call(
        document.querySelectorAll('tbody tr'), function (tr) {
          return Array.prototype.filter.call(tr.children, function (td) {
            var box = td.getBoundingClientRect();
            return td.scrollWidth > td.clientWidth + 1 || Array.prototype.some.call(td.querySelectorAll('*'),
              function (e) { var r = e.getBoundingClientRect(); return r.width > 0 && r.right > box.right + 0.5; });
          }).map(function (td) { return (td.dataset.label || td.className) + ': ' + td.textContent; });
        }))"""
    expect("the long times shown", driver.execute_script(
        "return document.querySelector('tbody').textContent.indexOf('at least 10:00, 2 untimed') >= 0"))
    for width in (1280, 1024, 800):
        driver.set_window_size(width, 900)
        time.sleep(0.2)
        spilled = driver.execute_script(overrun)
        expect("no cell runs over the next, %d px wide" % width, spilled == [], spilled)
    driver.set_window_size(1280, 900)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
    time.sleep(0.2)
    spilled = driver.execute_script(overrun)
    expect("no cell runs over the next, printed", spilled == [], spilled)
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

    # An outside load: blocked by the page's policy, arriving from a page without one.
    requests = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            requests.append(self.path)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    outside = "http://127.0.0.1:%d/" % server.server_port
    load = ("var i = new Image(); i.src = arguments[0] + 'img'; document.body.appendChild(i);"
            "fetch(arguments[0] + 'fetch').catch(function () {});")
    driver.execute_script(load, outside)
    time.sleep(1.0)
    blocked = severe_messages()
    expect("the policy blocks outside loads", requests == [], requests)
    expect("the browser says so", any("Content Security Policy" in m for m in blocked), blocked)
    plain = os.path.join(work, "no-policy.html")
    with open(plain, "w") as f:
        f.write("<!DOCTYPE html><title>control</title><body></body>")
    driver.get("file://" + plain)
    driver.execute_script(load, outside)
    time.sleep(1.0)
    expect("without the policy the same load arrives", "/img" in requests, requests)
    server.shutdown()
finally:
    driver.quit()

# The printed page: a list of the tapes with their tracks, without the filter.
if shutil.which("pdftotext"):
    text = subprocess.run(["pdftotext", "-layout", os.path.join(work, "catalog-print.pdf"), "-"],
                          capture_output=True, text=True).stdout
    expect("printed with the tracks", "Highway Star" in text and "Harbor Lights" in text)
    expect("printed without the filter", "Filter" not in text)

print("browser: %d failed" % len(failures))
sys.exit(1 if failures else 0)
