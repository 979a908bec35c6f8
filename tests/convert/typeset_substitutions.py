#!/usr/bin/env python3
"""Every substitution of quarn-convert's manual typesets: a UTF-8 data file with each listed
character beside Latin text goes through quarn-convert, quarn, platex and dvipdfmx without an
error, and the dashes, quotes and Japanese text come out of the PDF as meant (pdftotext).

  typeset_substitutions.py QUARN_CONVERT QUARN SOURCE_DIR WORK_DIR

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when the tools are missing;
with QUARN_REQUIRE_TYPESET set (as in CI) missing tools are a failure instead.
"""
import os
import re
import shutil
import subprocess
import sys

SKIPPED = 77
PER_LINE = 8  # keeps each converted line well under quarn's 255 bytes


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)


def main():
    convert, quarn, source, work = (os.path.abspath(arg) for arg in sys.argv[1:5])
    for tool in ("platex", "dvipdfmx", "pdftotext"):
        if shutil.which(tool) is None:
            print(f"{tool} not found (Debian: texlive-lang-japanese, poppler-utils)")
            return 1 if os.environ.get("QUARN_REQUIRE_TYPESET") else SKIPPED
    with open(os.path.join(source, "man", "quarn-convert.1"), encoding="utf-8") as man:
        listed = [chr(int(m.group(1), 16)) for m in re.finditer(r"^U\+([0-9A-F]{4})  ", man.read(), re.M)]
    text = ["*T", "Substitutions", "*", "*A"]
    for i in range(0, len(listed), PER_LINE):
        text.append(" ".join("x" + c for c in listed[i:i + PER_LINE]))
    assert len(text) - 4 <= 30, "more lines of substitutions than side A holds"
    text += ["*", "*B", "Highway Star \u2014 Live", "Don\u2019t \u201cStop\u201d", "\u590f\u2014\u79cb\uff5e", "*"]
    os.makedirs(work, exist_ok=True)
    with open(os.path.join(work, "SUBS.txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(text) + "\n")

    failures = []
    step = run([convert, "SUBS.txt"], work)
    # The substitutions that cannot come back as typed (~ for a no-break space, ' for a right
    # quote) are warned about; nothing else may be.
    others = [line for line in step.stderr.decode(errors="replace").splitlines()
              if not re.match(r"SUBS\.txt:\d+:\d+: warning: --to-utf8 gives this line back as ", line)]
    if step.returncode != 0 or others:
        failures.append(f"quarn-convert: status {step.returncode}: {step.stderr.decode(errors='replace')}")
    elif run([quarn, "SUBS.DAT"], work).returncode != 0:
        failures.append("quarn failed")
    else:
        step = run(["platex", "-interaction=nonstopmode", "-kanji=sjis", "SUBS.tex"], work)
        with open(os.path.join(work, "SUBS.log"), "rb") as log:
            errors = [line for line in log.read().split(b"\n") if line.startswith(b"!")]
        if step.returncode != 0 or errors:
            failures.append(f"platex: status {step.returncode}: {errors[:3]}")
        elif run(["dvipdfmx", "SUBS.dvi"], work).returncode != 0:
            failures.append("dvipdfmx failed")
        else:
            pdf_text = run(["pdftotext", "SUBS.pdf", "-"], work).stdout.decode("utf-8")
            for want in ("Highway Star \u2014 Live", "Don\u2019t \u201cStop\u201d", "\u590f\u2015\u79cb\u301c"):
                if want not in pdf_text:
                    failures.append(f"the PDF's text lacks {want!r}")
    for failure in failures:
        print("FAIL", failure)
    print(f"typeset_substitutions: {len(listed)} substitutions, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
