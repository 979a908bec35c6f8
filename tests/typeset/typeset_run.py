"""The frame of a test that typesets with the real TeX tools: it is skipped (status 77, which
CTest counts as skipped) where platex, dvipdfmx or pdftotext is missing, unless
QUARN_REQUIRE_TYPESET says they must be there; it works in a fresh folder and prints one
"ok"/"FAIL" line per check."""

import os
import shutil

SKIPPED = 77


def missing_tools_status():
    """None when every tool is there; else the status to exit with, having named the one missing."""
    for tool in ("platex", "dvipdfmx", "pdftotext"):
        if shutil.which(tool) is None:
            print(f"{tool} not found (Debian: texlive-lang-japanese, poppler-utils)")
            return 1 if os.environ.get("QUARN_REQUIRE_TYPESET") else SKIPPED
    return None


def fresh_checks(work):
    """Empties `work` and gives the list of failed checks and the function that adds a check."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []

    def expect(name, condition, detail=""):
        print(("ok   " if condition else "FAIL ") + name + ("" if condition else f": {detail}"))
        if not condition:
            failures.append(name)

    return failures, expect
