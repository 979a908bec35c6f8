#!/usr/bin/env python3
"""quarn-studio's page as a user sees it, in headless Chromium driven by Selenium, against the
real program on a copy of the examples: the list and its filter; a tape opened, a track typed in
its text and its preview redrawn (the canvas's pixels before and after); a title too wide
found and mended by its fix; edits after pauses longer than the server keeps an idle connection,
which still reach the text and the print; a list pasted into a side; the file saved and compared byte for byte
with the data file worked out by hand, and opened again; a save from a second tab detected as a
conflict; a text that Shift-JIS cannot hold shown where it is and not saved; a file that is not
Shift-JIS opened read-only; TeX's error shown at its line; a sheet of two tapes; the catalogue
page; and leaving with unsaved changes asked about first. Screenshots stay in WORK_DIR.

QUARN_STUDIO_CONTROL=NAME breaks the page on purpose (see BREAKAGES) to show that the checks
that watch it can fail.

Usage: browser_test.py QUARN_STUDIO SOURCE_DIR WORK_DIR
"""
import os
import shutil
import sys
import time

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
from studio_browser import Studio, hooks, open_tape, start_browser, stop_browser, wait_for, wait_for_preview  # noqa: E402

program, source_dir, work = sys.argv[1:4]
work = os.path.abspath(work)
started = time.time()
failures = []
need_tex = bool(os.environ.get("QUARN_REQUIRE_TYPESET"))

# Breakages of the page for the controls, put in before its own script runs.
BREAKAGES = {
    # The preview is asked for and answered but never drawn.
    "canvas": "CanvasRenderingContext2D.prototype.putImageData = function () {};",
    # The fix buttons do nothing.
    "fix": "document.addEventListener('click', function (e) {"
           " if (e.target.classList && e.target.classList.contains('fix')) e.stopImmediatePropagation(); }, true);",
    # The page never asks before it is left.
    "unload": "var add = window.addEventListener; window.addEventListener = function (type) {"
              " if (type !== 'beforeunload') return add.apply(this, arguments); };",
    # Tracks brought onto a side replace its own without asking.
    "ask": "HTMLDialogElement.prototype.showModal = function () { this.returnValue = 'replace';"
           " this.dispatchEvent(new Event('close')); };",
    # Undo restores nothing.
    "undo": "document.addEventListener('click', function (e) { if (e.target.id === 'undo') e.stopImmediatePropagation(); }, true);"
            "document.addEventListener('keydown', function (e) { if (e.key === 'z') e.stopImmediatePropagation(); }, true);",
    # A conflict is overwritten without asking.
    "conflict": "window.confirm = function () { return true; };",
    # The saved text gains a blank line on its way.
    "save": "var send = window.fetch; window.fetch = function (url, init) {"
            " if (url === '/api/save') { var b = JSON.parse(init.body); b.text = b.text.replace('\\n*\\n', '\\n*\\n\\n');"
            " init.body = JSON.stringify(b); } return send.apply(this, arguments); };",
    # A link is opened without its ticket: the server is never asked for one.
    "ticket": "var send = window.fetch; window.fetch = function (url, init) {"
              " if (url === '/api/ticket') return Promise.reject(new Error('no ticket'));"
              " return send.apply(this, arguments); };",
    # A drop is ignored.
    "drop": "document.addEventListener('drop', function (e) { e.stopImmediatePropagation(); e.preventDefault(); }, true);",
    # The paste is ignored.
    "paste": "document.addEventListener('paste', function (e) { e.stopImmediatePropagation(); e.preventDefault(); }, true);",
}
control = os.environ.get("QUARN_STUDIO_CONTROL", "")
# The server's longest wait between a connection's requests (its time for a request's header, in
# src/studio/http.h; its time for a body runs only while a body comes), and a pause longer than it,
# as a person pauses between two edits.
IDLE_SECONDS = 10
PAUSE_SECONDS = IDLE_SECONDS + 3


def expect(name, condition, detail=""):
    if condition:
        print("ok %-60s %6.1f s" % (name, time.time() - started))
    else:
        print("FAIL", name, detail)
        failures.append(name)


def skip(name, why):
    print("skip %-58s (%s)" % (name, why))


def sjis(lines):
    """Data-file bytes: Shift-JIS (CP932, as iconv names it), CR LF."""
    return "".join(line + "\r\n" for line in lines).encode("cp932")


# ---- the folder: the examples, a small tape to edit, a file that is not Shift-JIS

shutil.rmtree(work, ignore_errors=True)
tapes = os.path.join(work, "tapes")
shutil.copytree(os.path.join(source_dir, "examples"), tapes)
SMALL = os.path.join(tapes, "SMALL.DAT")
with open(SMALL, "wb") as f:
    f.write(sjis(["% a small tape", "*T", "Small Tape", "*", "*A", "First Song 3:10", "*", "*B", "Old Song", "*"]))
# 0x81 0x20: a lead byte followed by no trail byte.
with open(os.path.join(tapes, "BROKEN.DAT"), "wb") as f:
    f.write(b"*T\r\nBroken \x81\x20Tape\r\n*\r\n")
# A side longer than its tape: 30:00 on side A of a C46, whose side holds 23 minutes.
with open(os.path.join(tapes, "OVER.DAT"), "wb") as f:
    f.write(sjis(["% tape: C46", "*T", "Long Side", "*", "*A", "Long One 20:00", "Long Two 10:00", "*", "*B", "Short 3:00", "*"]))
# A data file written in UTF-8, as an editor on a UTF-8 system writes it.
UTF8 = os.path.join(tapes, "UTF8.DAT")
UTF8_TEXT = "*T\nSommer & ``Noir''\n*\n*A\nアイ 3:00\n*\n"
with open(UTF8, "wb") as f:
    f.write(UTF8_TEXT.encode("utf-8"))

studio = Studio(program, tapes)
driver = start_browser()
if control:
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": BREAKAGES[control]})
    print("control: the page broken as %r" % control)


def severe_messages():
    return [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]


def alert():
    try:
        return driver.switch_to.alert
    except NoAlertPresentException:
        return None


def digest():
    """The canvas's size and a hash of its pixels."""
    return driver.execute_script(
        "var c = document.getElementById('preview'); if (!c.width) return null;"
        "var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, h = 2166136261;"
        "for (var i = 0; i < d.length; i += 4) { h ^= d[i]; h = Math.imul(h, 16777619) >>> 0; }"
        "return [c.width, c.height, h];")


def dark_pixels():
    return driver.execute_script(
        "var c = document.getElementById('preview'); if (!c.width) return 0;"
        "var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, n = 0;"
        "for (var i = 0; i < d.length; i += 4) if (d[i + 3] === 255 && d[i] < 128) n++; return n;")


def rows(side):
    """Side SIDE's rows in the form: (text, time, align)."""
    return driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll("
        "'fieldset.side[data-side=\"' + arguments[0] + '\"] tbody tr'), function (r) {"
        " return [r.querySelector('[data-part=text]').value, r.querySelector('[data-part=time]').value,"
        " r.querySelector('[data-part=align]').value]; });", side)


def findings():
    """The findings shown: (line text, message, fix label or None)."""
    return driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll('#findings li:not(.none)'), function (li) {"
        " var fix = li.querySelector('button.fix');"
        " return [li.querySelector('button.link').textContent, li.querySelector('.message').textContent,"
        " fix ? fix.textContent : null]; });")


def click(element):
    """Clicks ELEMENT once it is in the middle of the window, clear of the sticky header."""
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", element)
    element.click()


def text_value():
    return driver.execute_script("return document.getElementById('text').value")


def caret_to_line_end(line):
    """Puts the caret at the end of the text's line LINE (from 1)."""
    driver.execute_script(
        "var t = document.getElementById('text'), lines = t.value.split('\\n'), at = 0;"
        "for (var i = 0; i < arguments[0]; i++) at += lines[i].length + (i + 1 < arguments[0] ? 1 : 0);"
        "t.focus(); t.setSelectionRange(at, at);", line)


def line_of(text):
    return text_value().split("\n").index(text) + 1


def settled():
    """Waits until the findings and the form show the text now in the editor."""
    return wait_for(lambda: (lambda h: h["findingsGeneration"] == h["generation"])(hooks(driver)), 10)


def note_at(line):
    return driver.execute_script(
        "var d = document.querySelector('#notes div[data-line=\"' + arguments[0] + '\"]');"
        "return d ? Array.prototype.map.call(d.children, function (s) { return [s.className, s.textContent]; }) : null;",
        line)


def save_with_keys():
    driver.find_element(By.ID, "text").send_keys(Keys.CONTROL, "s")


def status():
    return driver.find_element(By.ID, "status").text


def read(path):
    with open(path, "rb") as f:
        return f.read()


def paste_on_side(side, data):
    """A list pasted onto the drop zone of SIDE, as Ctrl+V there hands it to the page."""
    driver.execute_script(
        "var data = new DataTransfer(); data.setData('text/plain', arguments[1]);"
        "var zone = document.querySelector('fieldset.side[data-side=\"' + arguments[0] + '\"] .drop'); zone.focus();"
        "zone.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));",
        side, data)


def drop_on_side(side, name, data):
    """A file NAME holding DATA dropped onto the drop zone of SIDE."""
    driver.execute_script(
        "var data = new DataTransfer();"
        "data.items.add(new File([arguments[2]], arguments[1], {type: 'text/plain'}));"
        "var zone = document.querySelector('fieldset.side[data-side=\"' + arguments[0] + '\"] .drop'); zone.focus();"
        "zone.dispatchEvent(new DragEvent('drop', {dataTransfer: data, bubbles: true, cancelable: true}));",
        side, name, data)


def answer_import(answer):
    """Waits for the question of a side that has tracks and clicks ANSWER (replace, append,
    cancel); the question's words, or None when none was asked."""
    asked = wait_for(lambda: driver.execute_script("return document.getElementById('import-choice').open"), 5)
    if not asked:
        return None
    words = driver.find_element(By.ID, "import-question").text
    driver.find_element(By.ID, "import-" + answer).click()
    return words


def select_line(line):
    """Selects the whole of the text's line LINE (from 1), so that what is typed replaces it."""
    driver.execute_script(
        "var t = document.getElementById('text'), lines = t.value.split('\\n'), at = 0;"
        "for (var i = 0; i < arguments[0] - 1; i++) at += lines[i].length + 1;"
        "t.focus(); t.setSelectionRange(at, at + lines[arguments[0] - 1].length);", line)


def track_names(side):
    return [r[0].split(" \\hfill")[0] for r in rows(side)]


try:
    # ---- the list
    driver.get(studio.address)
    listed = wait_for(lambda: len(driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr")) >= 7)
    expect("the page shows the folder's tapes", listed, studio.output)
    loading = severe_messages()
    expect("no console errors on loading (the policy lets the page run)", loading == [], loading)
    expect("the address's key is kept out of the address bar", "key=" not in driver.current_url, driver.current_url)
    expect("... and no cookie is set: the key goes in a header of the page's own", driver.get_cookies() == [],
           driver.get_cookies())

    def shown_titles(typed):
        box = driver.find_element(By.ID, "filter")
        box.clear()
        driver.execute_script("arguments[0].dispatchEvent(new Event('input'))", box)
        if typed:
            box.send_keys(typed)
        return [r.find_element(By.CSS_SELECTOR, ".title").text
                for r in driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr") if r.is_displayed()]

    autumn_title = "Autumn Drive / 秋のドライブ"
    expect("the filter: Japanese", shown_titles("秋のドライブ") == [autumn_title], shown_titles("秋のドライブ"))
    expect("the filter: full-width typed, ASCII written", shown_titles("ＡＵＴＵＭＮ") == [autumn_title], shown_titles("ＡＵＴＵＭＮ"))
    expect("the filter: a date", shown_titles("1989.10") == [autumn_title], shown_titles("1989.10"))
    expect("the filter: two words, both needed", shown_titles("small tape") == ["Small Tape"], shown_titles("small tape"))
    expect("the filter: nothing found", shown_titles("zzzz") == [] and driver.find_element(By.ID, "none").is_displayed())
    shown_titles("")
    autumn = [r for r in driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr") if r.get_attribute("data-name") == "AUTUMN.DAT"]
    expect("a tape's row: title, date and case as the catalogue shows them",
           autumn and autumn[0].text.split("\n") == [autumn_title, "1989.10.21 · ノーマルケース", "AUTUMN.DAT"],
           autumn and autumn[0].text)
    mix = [r for r in driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr") if r.get_attribute("data-name") == "MIXTAPE.DAT"]
    expect("... with the side times and the tape's fit", mix and mix[0].text.split("\n")[-4:-1] == ["A 29:50", "B 18:15", "C60, fits"],
           mix and mix[0].text)

    # ---- a tape opened: its text, its form, its preview
    expect("a tape opens as text and form", open_tape(driver, "TAPE.DAT"))
    expect("the text is the data file's", text_value().startswith("*T\n") or "*T\n" in text_value(), text_value()[:80])
    side_a = rows(0)
    expect("the form shows side A's tracks", len(side_a) > 0, side_a)
    first = wait_for_preview(driver, 60)
    preview_works = bool(first) and first["state"].startswith("typeset")
    if not preview_works:
        state = driver.find_element(By.ID, "preview-state").text
        (expect if need_tex else skip)("the first preview drawn", False, state)
    else:
        expect("the first preview drawn, with ink", dark_pixels() > 1000, dark_pixels())
        size = driver.execute_script("var c = document.getElementById('preview'); return [c.width, c.getBoundingClientRect().width];")
        expect("drawn at its dpi: a pixel of the picture is a CSS pixel at 96 dpi", abs(size[0] - size[1]) < 1, size)
    before = digest()
    if preview_works:
        # The preview's PDF is a link the browser opens itself: by a ticket for that one address.
        handles = set(driver.window_handles)
        click(driver.find_element(By.ID, "pdf"))
        opened = wait_for(lambda: set(driver.window_handles) - handles, 10)
        pdf_url = None
        if opened:
            driver.switch_to.window(opened.pop())
            pdf_url = wait_for(lambda: driver.current_url if "ticket=" in driver.current_url else None, 10)
            driver.close()
            driver.switch_to.window(list(handles)[0])
        fetched = pdf_url and driver.execute_async_script(
            "var done = arguments[1]; fetch(arguments[0]).then(function (r) {"
            " done(r.status + ' ' + r.headers.get('Content-Type')); }, function (e) { done(String(e)); });", pdf_url)
        expect("the preview's PDF opens from its link, by a ticket", fetched == "200 application/pdf", (pdf_url, fetched))

    # A pause past the server's time for an idle connection, then a field of the form edited: the
    # server has closed the connection the page used last, and the edit must come through all
    # the same, to the text and to the print.
    time.sleep(PAUSE_SECONDS)
    subtitle = driver.find_element(By.CSS_SELECTOR, "[data-field=title2]")
    click(subtitle)
    subtitle.send_keys(Keys.END, " 雨の日")
    reached = wait_for(lambda: "\n夏の終わりに 雨の日\n" in text_value(), 10)
    expect("after a pause of %d s, a field's edit reaches the text" % PAUSE_SECONDS, reached, text_value()[:120])
    if preview_works:
        after = wait_for_preview(driver, 30)
        expect("... and the print", after and digest() != before, (after, before, digest()))
    before = digest()
    time.sleep(PAUSE_SECONDS)

    # A track typed into the text, after side A's last track (after a pause too).
    last_a = driver.execute_script(
        "return Number(document.querySelector('fieldset.side[data-side=\"0\"] tbody tr:last-child').dataset.line)")
    caret_to_line_end(last_a)
    driver.find_element(By.ID, "text").send_keys("\nMidnight Typing 3:33")
    settled()
    expect("the typed track is a row of the form", rows(0)[-1][0].startswith("Midnight Typing") and len(rows(0)) == len(side_a) + 1,
           rows(0))
    times = driver.find_element(By.ID, "summary").text
    expect("the side's time is shown", "Side A" in times, times)
    if preview_works:
        after = wait_for_preview(driver, 30)
        expect("the preview is redrawn for the typed text", after and digest() != before, (after, before, digest()))

    # TeX's error in words at its line: an undefined command in a track.
    if preview_works:
        caret_to_line_end(last_a + 1)
        driver.find_element(By.ID, "text").send_keys(" \\nosuchcommand")
        bad_line = last_a + 1
        shown = wait_for(lambda: driver.execute_script(
            "return Array.prototype.map.call(document.querySelectorAll('#preview-messages li.error'), function (li) {"
            " return li.textContent; })"), 30)
        expect("TeX's error shown in words at its line", shown and any(("line %d" % bad_line) in s for s in shown), shown)
        expect("... and beside the line", any(c.startswith("note error") for c, _ in note_at(bad_line) or []), note_at(bad_line))
        driver.find_element(By.ID, "text").send_keys(Keys.BACKSPACE * len(" \\nosuchcommand"))
        again = wait_for_preview(driver, 30)
        expect("the error goes once the text is mended", again and not driver.find_elements(By.CSS_SELECTOR, "#preview-messages li.error"))

    # ---- a finding and its fix: a title too wide for the card
    title = driver.find_element(By.CSS_SELECTOR, "[data-field=title1]")
    click(title)
    title.send_keys(Keys.END, " and a Very Long Subtitle Running Past the Card")
    found = wait_for(lambda: [f for f in findings() if "too wide" in f[1] and f[2]], 10)
    expect("a finding appears for the title too wide, with a fix", found, findings())
    if found:
        message = found[0][1]
        fix = [b for b in driver.find_elements(By.CSS_SELECTOR, "#findings button.fix") if b.text == found[0][2]][0]
        click(fix)
        gone = wait_for(lambda: all(f[1] != message for f in findings()) and settled(), 10)
        expect("its fix applied: the finding goes", gone, findings())
        expect("... through the text", message not in " ".join(n for _, n in note_at(line_of(title.get_attribute("value"))) or []))
    expect("the form's edit is in the text", "and a Very Long Subtitle Running Past the Card" in text_value())
    driver.save_screenshot(os.path.join(work, "studio-tape.png"))

    # ---- the small tape: typed, edited in the form, a list pasted, saved, compared, reopened
    click(driver.find_element(By.CSS_SELECTOR, "#tapes tr[data-name='SMALL.DAT'] button.open-tape"))
    question = wait_for(alert, 5)
    expect("opening another tape over unsaved changes asks first", question and "not saved" in question.text,
           question and question.text)
    if question:
        question.accept()
    expect("the small tape opens", wait_for(lambda: driver.find_element(By.ID, "file-name").text == "SMALL.DAT" and settled(), 10),
           (driver.find_element(By.ID, "file-name").text, status(), hooks(driver)))
    caret_to_line_end(line_of("First Song 3:10"))
    driver.find_element(By.ID, "text").send_keys("\nSecond Song 二番 4:20")
    settled()
    title = driver.find_element(By.CSS_SELECTOR, "[data-field=title1]")
    click(title)
    title.send_keys(Keys.END, " 2")
    wait_for(lambda: "Small Tape 2\n" in text_value())
    settled()
    expect("the form's title edit made in the text", "\nSmall Tape 2\n" in text_value(), text_value())
    paste_on_side(1, "1. Morning Song 3:20\n2. Evening Song 4:05\n")
    words = answer_import("replace")
    expect("a list pasted onto a side with a track asks first", words and words.startswith("Side B has 1 track."), words)
    pasted = wait_for(lambda: [r[0] for r in rows(1)] if "Morning" in text_value() else None, 10)
    settled()
    expect("a list pasted into side B fills it", pasted and [r[0].split(" \\hfill")[0] for r in rows(1)] == ["Morning Song", "Evening Song"]
           and [r[1] for r in rows(1)] == ["3:20", "4:05"], rows(1))
    expect("unsaved changes are marked", driver.find_element(By.ID, "dirty").text == "unsaved changes")
    save_with_keys()
    wait_for(lambda: status().startswith("Saved"), 10)
    expect("Ctrl+S saves", status() == "Saved SMALL.DAT.", status())
    want = sjis(["% a small tape", "*T", "Small Tape 2", "*", "*A", "First Song 3:10", "Second Song 二番 4:20", "*",
                 "*B", "Morning Song \\hfill 3:20", "Evening Song \\hfill 4:05", "*"])
    got = read(SMALL)
    expect("the saved file's bytes: Shift-JIS, CR LF, as worked out by hand", got == want, got)
    saved_text = text_value()
    driver.refresh()
    expect("the saved tape opens again", open_tape(driver, "SMALL.DAT") and text_value() == saved_text, text_value())
    expect("... as its bytes read", text_value() == want.decode("cp932").replace("\r\n", "\n"))
    expect("... and is not marked changed", driver.find_element(By.ID, "dirty").text == "saved")

    # ---- two tabs: the second saves first; the first's save is a conflict, asked about
    first_tab = driver.current_window_handle
    driver.switch_to.new_window("tab")
    # A tab of its own holds no key until it is opened at the address printed.
    driver.get(studio.base + "/")
    expect("a tab opened without the key lists nothing and says where to go",
           wait_for(lambda: "No access key" in driver.find_element(By.ID, "shown").text, 5) and
           not driver.find_elements(By.CSS_SELECTOR, "#tapes tbody tr"), driver.find_element(By.ID, "shown").text)
    driver.get(studio.address)
    open_tape(driver, "SMALL.DAT")
    caret_to_line_end(line_of("Evening Song \\hfill 4:05"))
    driver.find_element(By.ID, "text").send_keys("\nFrom The Second Tab")
    settled()
    save_with_keys()
    wait_for(lambda: status().startswith("Saved"), 10)
    second = read(SMALL)
    expect("the second tab saves", b"From The Second Tab\r\n" in second, second)
    second_tab = driver.current_window_handle
    driver.switch_to.window(first_tab)
    caret_to_line_end(line_of("Evening Song \\hfill 4:05"))
    driver.find_element(By.ID, "text").send_keys("\nFrom The First Tab")
    settled()
    save_with_keys()
    question = wait_for(alert, 10)
    expect("the first tab's save is asked about: changed on disk", question and "changed on disk" in question.text,
           question and question.text)
    if question:
        question.dismiss()
    wait_for(lambda: status().startswith("Not saved"), 5)
    expect("... not overwritten when the answer is no", read(SMALL) == second and status().startswith("Not saved"), status())
    save_with_keys()
    question = wait_for(alert, 10)
    if question:
        question.accept()
    wait_for(lambda: status().startswith("Saved"), 10)
    expect("... overwritten when the answer is yes", b"From The First Tab\r\n" in read(SMALL)
           and b"From The Second Tab" not in read(SMALL), read(SMALL))
    driver.switch_to.window(second_tab)
    driver.close()
    driver.switch_to.window(first_tab)

    # ---- a character Shift-JIS cannot hold: shown at its line, not saved
    kept = read(SMALL)
    caret_to_line_end(line_of("From The First Tab"))
    driver.find_element(By.ID, "text").send_keys(" 한")
    settled()
    hangul_line = line_of("From The First Tab 한")
    expect("a character with no Shift-JIS form marked at its line as typed",
           any(c == "note error" for c, _ in note_at(hangul_line) or []), note_at(hangul_line))
    save_with_keys()
    wait_for(lambda: status().startswith("Not saved"), 10)
    expect("... and its save refused where it is", status().startswith("Not saved") and ("line %d" % hangul_line) in status(),
           (hangul_line, status(), text_value()))
    expect("... the file left as it was", read(SMALL) == kept)
    caret_to_line_end(hangul_line)
    driver.find_element(By.ID, "text").send_keys(Keys.BACKSPACE, Keys.BACKSPACE)
    settled()
    expect("the text as saved again is not marked changed", driver.find_element(By.ID, "dirty").text == "saved",
           repr(text_value()))

    # Leaving the tab is watched over DevTools alone, below: WebDriver answers the question itself.

    # ---- a file that is not Shift-JIS: read-only, with its reason
    open_tape(driver, "BROKEN.DAT")
    banner = driver.find_element(By.ID, "read-only")
    expect("a file that is not Shift-JIS opens read-only with the reason", banner.is_displayed() and banner.text.startswith("Read-only: ")
           and len(banner.text) > len("Read-only: ") + 5, banner.text)
    expect("... its saving disabled", not driver.find_element(By.ID, "save").is_enabled())
    broken = read(os.path.join(tapes, "BROKEN.DAT"))
    save_with_keys()
    time.sleep(0.3)
    expect("... and Ctrl+S writes nothing", read(os.path.join(tapes, "BROKEN.DAT")) == broken)

    # ---- a sheet of two tapes, and the catalogue
    for name in ("AUTUMN.DAT", "LIVE.DAT"):
        click(driver.find_element(By.CSS_SELECTOR, "#tapes tr[data-name='%s'] td.pick input" % name))
    click(driver.find_element(By.ID, "sheet-make"))
    link = wait_for(lambda: driver.find_elements(By.ID, "sheet-pdf"), 60)
    if link or need_tex or preview_works:
        # The page's policy lets it fetch nothing but its own server: the link's PDF is read from its blob.
        head = link and driver.execute_async_script(
            "var done = arguments[1]; arguments[0].sheet.slice(0, 5).text().then(done, function (e) { done(String(e)); });",
            link[0])
        expect("the selected tapes printed to one sheet PDF", head == "%PDF-", driver.find_element(By.ID, "sheet-status").text)
    else:
        skip("the selected tapes printed to one sheet PDF", driver.find_element(By.ID, "sheet-status").text)
    click(driver.find_element(By.ID, "catalog"))
    wait_for(lambda: len(driver.window_handles) == 2, 5)
    driver.switch_to.window(driver.window_handles[-1])
    wait_for(lambda: driver.title == "Cassette catalogue", 10)
    expect("the catalogue page opens from the page", driver.title == "Cassette catalogue", driver.title)
    driver.close()
    driver.switch_to.window(driver.window_handles[0])

    # ---- a new tape: its title typed over at once
    click(driver.find_element(By.ID, "new"))
    wait_for(lambda: driver.find_element(By.ID, "file-name").text.startswith("New tape") and settled(), 10)
    expect("a new tape starts from a short complete one", len(rows(0)) >= 1 and len(rows(1)) >= 1 and "*T" in text_value(),
           text_value())
    new_title = "Sommer '26 & Nacht #1 ~ ^ ﾊﾟﾗﾀﾞｲｽ"
    driver.switch_to.active_element.send_keys(new_title)
    wait_for(lambda: ("\n" + new_title + "\n") in text_value() and settled(), 10)
    expect("the new tape's title is typed over, not typed after",
           driver.find_element(By.CSS_SELECTOR, "[data-field=title1]").get_attribute("value") == new_title
           and ("*T\n" + new_title + "\n") in text_value() and "New Tape" not in text_value(), text_value()[:80])
    # A CSV export dropped onto side A, which has a track: asked, added after it, undone;
    # dropped again, replacing it, undone with Ctrl+Z; and again, replacing it.
    csv = "Title,Duration\r\nDropped One,3:00\r\nDropped Two,4:30\r\n"
    one = track_names(0)
    before_drop = text_value()
    drop_on_side(0, "export.csv", csv)
    words = answer_import("append")
    expect("a file dropped onto a side with a track asks first", words and words.startswith("Side A has 1 track."), words)
    wait_for(lambda: "Dropped Two" in text_value() and settled(), 10)
    expect("... added after its track", track_names(0) == one + ["Dropped One", "Dropped Two"], rows(0))
    click(driver.find_element(By.ID, "undo"))
    wait_for(lambda: "Dropped Two" not in text_value() and settled(), 10)
    expect("... and Undo takes the step back, whole", text_value() == before_drop and track_names(0) == one,
           (text_value(), rows(0)))
    drop_on_side(0, "export.csv", csv)
    answer_import("replace")
    wait_for(lambda: "Dropped Two" in text_value() and settled(), 10)
    expect("a drop that replaces the side's track", track_names(0) == ["Dropped One", "Dropped Two"], rows(0))
    driver.find_element(By.CSS_SELECTOR, "fieldset.side[data-side='0'] .drop").send_keys(Keys.CONTROL, "z")
    wait_for(lambda: "Dropped Two" not in text_value() and settled(), 10)
    expect("... taken back by Ctrl+Z outside the fields", text_value() == before_drop, text_value())
    paste_on_side(0, "1. Never Brought 3:00\n2. Nor This 1:00\n")
    answer_import("cancel")
    time.sleep(0.3)
    expect("a paste answered with Cancel leaves the side as it was", text_value() == before_drop, text_value())
    drop_on_side(0, "export.csv", csv)
    answer_import("replace")
    wait_for(lambda: "Dropped Two" in text_value() and settled(), 10)
    expect("a CSV file dropped onto a side fills it", [(r[0].split(" \\hfill")[0], r[1]) for r in rows(0)]
           == [("Dropped One", "3:00"), ("Dropped Two", "4:30")], rows(0))
    driver.save_screenshot(os.path.join(work, "studio-new.png"))
    # Saved under a name typed without .DAT.
    save_with_keys()
    prompt = wait_for(alert, 5)
    if prompt:
        prompt.send_keys("SOMMER26")
        prompt.accept()
    wait_for(lambda: status().startswith("Saved") or status().startswith("Not saved"), 10)
    expect("a new tape saved as SOMMER26 is SOMMER26.DAT", status() == "Saved SOMMER26.DAT." and
           os.path.exists(os.path.join(tapes, "SOMMER26.DAT")), status())

    # ---- the form never cuts a text: what it shows is the whole of what the line spells
    SPELLED = ["ﾊﾟﾗﾀﾞｲｽ･ｼﾃｨ", "Road Songs---", "Rock -- Roll", "``Quoted''", "Track---B", "Crème Brûlée -- Live",
               "Tom & Jerry #2 ~ ^ 100%"]
    for spelled in SPELLED:
        select_line(line_of(new_title) if spelled == SPELLED[0] else title_line)
        driver.find_element(By.ID, "text").send_keys(spelled)
        title_line = line_of(spelled)
        settled()
        box = driver.find_element(By.CSS_SELECTOR, "[data-field=title1]")
        expect("the title field shows %s whole" % spelled, box.get_attribute("value") == spelled, box.get_attribute("value"))
        click(box)
        box.send_keys(Keys.END, "!")
        wait_for(lambda: (spelled + "!") in text_value().split("\n") and settled(), 10)
        expect("... and a '!' typed at its end goes at the end", text_value().split("\n")[title_line - 1] == spelled + "!",
               text_value().split("\n")[title_line - 1])
        track = int(driver.execute_script(
            "return document.querySelector('fieldset.side[data-side=\"1\"] tbody tr').dataset.line"))
        select_line(track)
        driver.find_element(By.ID, "text").send_keys(spelled)
        settled()
        cell_box = driver.find_element(By.CSS_SELECTOR, "fieldset.side[data-side='1'] [data-part=text]")
        expect("a track shows %s whole" % spelled, cell_box.get_attribute("value") == spelled, cell_box.get_attribute("value"))
        click(cell_box)
        cell_box.send_keys(Keys.END, "!")
        wait_for(lambda: text_value().split("\n")[track - 1] == spelled + "!" and settled(), 10)
        expect("... and its '!' goes at the end", text_value().split("\n")[track - 1] == spelled + "!",
               text_value().split("\n")[track - 1])

    # ---- a side over its tape's time looks like a problem, one that fits does not
    open_tape(driver, "OVER.DAT", leave=True)
    settled()
    over = driver.execute_script(
        "return Array.prototype.map.call(document.querySelectorAll('fieldset.side .side-time'), function (s) {"
        " return [s.textContent, getComputedStyle(s).color]; });")
    expect("a side over its tape is marked (over) in the error's red", over and "(over)" in over[0][0]
           and over[0][1] == "rgb(179, 38, 30)", over)
    expect("... the side that fits in the green of the times", over and "(over)" not in over[1][0]
           and over[1][1] == "rgb(45, 106, 62)", over)

    # ---- a UTF-8 data file: opened for editing as the companions read it, saved as Shift-JIS once asked
    open_tape(driver, "UTF8.DAT")
    settled()
    note = driver.find_element(By.ID, "converted")
    expect("a UTF-8 file opens for editing, saying it is saved as Shift-JIS", note.is_displayed() and "Shift-JIS" in note.text
           and not driver.find_element(By.ID, "read-only").is_displayed() and text_value() == UTF8_TEXT
           and driver.find_element(By.ID, "save").is_enabled(), (note.text, text_value()))
    if preview_works:
        drawn = wait_for_preview(driver, 30)
        expect("... and its preview is typeset as quarn-pdf typesets it", drawn and drawn["state"].startswith("typeset")
               and dark_pixels() > 1000, drawn)
    save_with_keys()
    question = wait_for(alert, 5)
    expect("... its save asks first, naming the change", question and "UTF-8" in question.text and "Shift-JIS" in question.text,
           question and question.text)
    if question:
        question.dismiss()
    wait_for(lambda: status().startswith("Not saved"), 5)
    expect("... a no leaves the file as it was", read(UTF8) == UTF8_TEXT.encode("utf-8"), read(UTF8))
    save_with_keys()
    question = wait_for(alert, 5)
    if question:
        question.accept()
    wait_for(lambda: status().startswith("Saved"), 10)
    # & as \& (the conversion's escape), アイ as iconv -t CP932 writes it, CR LF.
    want_sjis = b"*T\r\nSommer \\& ``Noir''\r\n*\r\n*A\r\n" + "アイ 3:00".encode("cp932") + b"\r\n*\r\n"
    expect("... a yes writes it as Shift-JIS with CR LF", read(UTF8) == want_sjis, read(UTF8))
    # The conflict's 409 and the refused save's 422 are answers the page expects, and the catalogue
    # page asks for an icon the server has not; Chromium logs them all.
    late = [m for m in severe_messages() if not ("/api/save" in m and ("status of 409" in m or "status of 422" in m))
            and "/favicon.ico" not in m]
    expect("no console errors after all this", late == [], late)

    # ---- the tab closed with unsaved changes: asked first; a "no" keeps it, a "yes" closes it
    chromium = cdp.Chromium()
    try:
        page = chromium.page
        page.call("Page.enable")
        if control:
            page.call("Page.addScriptToEvaluateOnNewDocument", source=BREAKAGES[control])
        page.call("Page.navigate", url=studio.address)
        page.wait("document.querySelectorAll('#tapes tbody tr').length >= 7")
        page.evaluate("document.querySelector('#tapes tr[data-name=\"AUTUMN.DAT\"] button.open-tape').click()")
        page.wait("document.getElementById('text').value.indexOf('Autumn Drive') >= 0")
        page.evaluate("var t = document.getElementById('text'); t.focus(); t.setSelectionRange(0, 0)")
        page.type("% typed\n")
        page.wait("document.getElementById('dirty').textContent === 'unsaved changes'")
        page.call("Page.close")
        asked = page.event("Page.javascriptDialogOpening", 5)
        expect("closing the tab with unsaved changes asks first", asked and asked["type"] == "beforeunload", asked)
        if asked:
            page.call("Page.handleJavaScriptDialog", accept=False)
            expect("... and the tab stays when told to", page.wait("document.getElementById('text').value.indexOf('% typed') === 0", 3))
            page.evaluate("setTimeout(function () { location.href = '/?left'; }, 0)")
            asked = page.event("Page.javascriptDialogOpening", 5)
            expect("leaving for another page asks too", asked and asked["type"] == "beforeunload", asked)
            if asked:
                page.call("Page.handleJavaScriptDialog", accept=True)
                expect("... and goes when told to", page.wait("location.search === '?left' && document.readyState !== 'loading' && "
                                                              "document.getElementById('text').value === ''", 5))
                expect("... where the tab still holds its key", page.wait(
                    "document.querySelectorAll('#tapes tbody tr').length >= 7", 5))
            # A tape with nothing unsaved closes without a question.
            page.call("Page.navigate", url=studio.base + "/")
            page.wait("document.querySelectorAll('#tapes tbody tr').length >= 7")
            page.evaluate("document.querySelector('#tapes tr[data-name=\"AUTUMN.DAT\"] button.open-tape').click()")
            page.wait("document.getElementById('dirty').textContent === 'saved'")
            page.call("Page.close")
            expect("a tape with nothing unsaved closes without a question", page.event("Page.javascriptDialogOpening", 2) is None)
    finally:
        chromium.stop()
finally:
    try:
        driver.save_screenshot(os.path.join(work, "studio-last.png"))
    except Exception:
        pass
    stop_browser(driver)
    studio.stop()

print("browser: %d failed" % len(failures))
sys.exit(1 if failures else 0)
