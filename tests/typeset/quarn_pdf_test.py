#!/usr/bin/env python3
"""quarn-pdf on the real TeX tools, beyond a single data file: several data files in one call, a
UTF-8 data file, a data file that tries to run a program or read a file from outside, one whose
TeX asks dvipdfmx for a special (however it is spelled) or never ends, dvipdfmx's
glyph warnings, the missing-tool messages, console texts in the terminal's encoding, the command
line, and the temporary directory on every way out.

  quarn_pdf_test.py QUARN QUARN_PDF SOURCE_DIR WORK_DIR

quarn-convert is taken from beside QUARN_PDF, as quarn-pdf itself takes it. Exit status 0 when
every check holds, 1 when one fails, 77 (skipped) when the tools are missing; with
QUARN_REQUIRE_TYPESET set (as in CI) missing tools are a failure instead.
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unicodedata

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfsafety  # noqa: E402

SKIPPED = 77
TOOLS = [("platex", "texlive-lang-japanese"), ("dvipdfmx", "texlive-binaries"),
         ("pdftoppm", "poppler-utils"), ("pdftotext", "poppler-utils")]


def sjis(text):
    return text.encode("cp932")


class Checks:
    def __init__(self):
        self.results = []

    def expect(self, what, ok, detail=""):
        self.results.append((what, ok, detail))

    def report(self):
        failed = 0
        for what, ok, detail in self.results:
            print(("ok   " if ok else "FAIL ") + what)
            if not ok:
                failed += 1
                text = detail.decode("utf-8", "replace") if isinstance(detail, bytes) else str(detail)
                for line in text.strip().splitlines():
                    print("     " + line)
        print(f"quarn-pdf cases: {len(self.results) - failed} passed, {failed} failed")
        return 1 if failed else 0


class Runner:
    def __init__(self, quarn, quarn_pdf, work):
        self.quarn_pdf = quarn_pdf
        self.work = work
        self.tmp = os.path.join(work, "tmp")
        os.makedirs(self.tmp)
        # Every run gets its own TMPDIR, to see that quarn-pdf leaves nothing in it.
        self.env = dict(os.environ, QUARN=quarn, TMPDIR=self.tmp, LC_ALL="C.UTF-8")

    def __call__(self, args, env=None, cwd=None):
        full_env = dict(self.env, **(env or {}))
        return subprocess.run([self.quarn_pdf] + args, env=full_env, cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def leftovers(self):
        return os.listdir(self.tmp)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def executable(path, text):
    write(path, text.encode())
    os.chmod(path, 0o755)


def pdf_text(pdf):
    result = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    # An accent comes out as a combining character after its letter.
    text = result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""
    return unicodedata.normalize("NFC", text)


def shown(result):
    return (result.stdout + b"\n" + result.stderr).decode("utf-8", "replace")


def data_file(title_line, tracks=("Highway Star",)):
    """A small data file, Shift-JIS with CR LF, with one title line and side A's tracks."""
    lines = [b"*T", title_line, b"*", b"*A"] + [sjis(t) for t in tracks] + [b"*", b"*B", b"Born to Run", b"*"]
    return b"".join(line + b"\r\n" for line in lines)


def several_files(run, checks, source_dir, work):
    folder = os.path.join(work, "several")
    one, broken, two = (os.path.join(folder, n) for n in ("one.DAT", "broken.DAT", "two.DAT"))
    shutil.copytree(os.path.join(source_dir, "examples"), os.path.join(folder, "src"))
    shutil.copyfile(os.path.join(folder, "src", "TAPE.DAT"), one)
    shutil.copyfile(os.path.join(folder, "src", "AUTUMN.DAT"), two)
    write(broken, data_file(b"\\nosuchcommand Title"))
    result = run([one, broken, two])
    checks.expect("several data files: status 1 when one of them fails", result.returncode == 1, shown(result))
    checks.expect("several data files: a PDF for each good one, named in order",
                  result.stdout.decode() == f"quarn-pdf: wrote {one[:-3]}pdf\nquarn-pdf: wrote {two[:-3]}pdf\n",
                  result.stdout)
    checks.expect("several data files: the bad one is named with platex's error and gets no PDF",
                  f"quarn-pdf: platex failed on {broken[:-3]}tex:\n! Undefined control sequence.\n".encode()
                  in result.stderr and not os.path.exists(broken[:-3] + "pdf"), result.stderr)
    text = pdf_text(two[:-3] + "pdf")
    checks.expect("several data files: each PDF holds its own data file's text",
                  "Autumn Drive" in text and "秋のドライブ" in text and "Road Songs" in pdf_text(one[:-3] + "pdf"),
                  text)


def utf8_files(run, checks, work):
    folder = os.path.join(work, "テープ 1985")
    data = os.path.join(folder, "うた.txt")
    write(data, "\ufeff*T\nCafé Songs\n夏の歌\n*A\n波～風\nRadar Love <r>\n*\n*B\n帰り道\n*\n".encode())
    result = run([data])
    pdf = data[:-3] + "pdf"
    checks.expect("a UTF-8 data file is converted, said in one line, and typeset",
                  result.returncode == 0 and result.stdout.decode() == f"quarn-pdf: wrote {pdf}\n"
                  and f"{data}: note: UTF-8 text, read as converted to Shift-JIS\n".encode() in result.stderr,
                  shown(result))
    text = pdf_text(pdf)
    checks.expect("its PDF holds its texts, the substitutions typeset (é, ～ as 〜)",
                  all(t in text for t in ("Café Songs", "夏の歌", "波〜風", "Radar Love", "帰り道", "Ａ", "Ｂ")),
                  text)
    with open(data[:-3] + "tex", "rb") as f:
        tex = f.read()
    checks.expect("its document lies beside it, in Shift-JIS", sjis("夏の歌") in tex and b"\\'{e}" in tex)

    bad = os.path.join(folder, "emoji.txt")
    write(bad, "*T\nSongs 🎵\n*\n".encode())
    result = run([bad])
    checks.expect("a UTF-8 file that cannot be converted stops with the conversion's message",
                  result.returncode == 1 and f"{bad}:2:7: error: U+1F3B5".encode() in result.stderr
                  and f"quarn-pdf: could not convert {bad} from UTF-8; nothing typeset.\n".encode()
                  in result.stderr, shown(result))
    checks.expect("and writes nothing", not any(os.path.exists(bad[:-3] + e) for e in ("tex", "pdf", "DAT")))


def no_escape(run, checks, work):
    """A data file's text is TeX: it must run no program and read no file from outside."""
    folder = os.path.join(work, "safety")
    # A stand-in for a program pLaTeX's restricted shell escape would allow: it leaves a mark.
    bin_dir = os.path.join(folder, "bin")
    mark = os.path.join(folder, "makeindex-ran")
    executable(os.path.join(bin_dir, "makeindex"), f"#!/bin/sh\ntouch '{mark}'\n")
    env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"]}
    data = os.path.join(folder, "write18.DAT")
    write(data, data_file(b"\\immediate\\write18{makeindex label} Title"))
    result = run([data], env=env)
    checks.expect("\\write18 in a data file runs nothing", result.returncode == 0 and not os.path.exists(mark),
                  shown(result))
    # The control: the same document, typeset with TeX Live's default shell escape, does run it.
    control = os.path.join(folder, "control")
    os.makedirs(control)
    shutil.copyfile(data[:-3] + "tex", os.path.join(control, "label.tex"))
    subprocess.run(["platex", "-kanji=sjis", "-interaction=nonstopmode", "label.tex"], cwd=control,
                   env=dict(os.environ, guess_input_kanji_encoding="0", **env), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    checks.expect("control: without -no-shell-escape the stand-in runs", os.path.exists(mark))

    secret = os.path.join(folder, "secret.tex")
    write(secret, b"QUARNSECRETWORD\n")
    for name, target, word in (("passwd", "/etc/passwd", "root"), ("secret", secret[:-4], "QUARNSECRETWORD")):
        data = os.path.join(folder, f"input-{name}.DAT")
        write(data, data_file(b"\\input{" + target.encode() + b"} Title"))
        result = run([data])
        pdf = data[:-3] + "pdf"
        checks.expect(f"\\input{{{target}}} in a data file pulls nothing into a PDF",
                      result.returncode == 1 and b"platex failed on" in result.stderr
                      and b"! LaTeX Error: File `" in result.stderr and (not os.path.exists(pdf) or word not in pdf_text(pdf)), shown(result))
    # The control: without openin_any=p the outside file does come in.
    shutil.copyfile(data[:-3] + "tex", os.path.join(control, "label.tex"))
    subprocess.run(["platex", "-kanji=sjis", "-interaction=nonstopmode", "label.tex"], cwd=control,
                   env=dict(os.environ, guess_input_kanji_encoding="0", openin_any="a"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    subprocess.run(["dvipdfmx", "-q", "label.dvi"], cwd=control, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    checks.expect("control: without openin_any=p the outside file comes into the PDF",
                  "QUARNSECRETWORD" in pdf_text(os.path.join(control, "label.pdf")))


SECRET_WORD = b"QUARNOUTSIDEWORD"
# A track that is a harmless title once no special passes.
HARMLESS = b"Highway Star"


def unsafe_tex(run, checks, work):
    """However a data file spells a special, dvipdfmx never sees it: the run stops naming the
    file and the line, and writes no PDF; a loop or a flood is stopped at its limit."""
    folder = os.path.join(work, "unsafe")
    outside = os.path.join(work, "outside")
    write(os.path.join(outside, "secret.txt"), SECRET_WORD + b"\n")
    # An outside PDF page to pull in.
    shutil.copyfile(os.path.join(work, "several", "one.pdf"), os.path.join(outside, "OUTSIDE.pdf"))
    secret = os.path.join(outside, "secret.txt").encode()
    hat = secret.replace(b"/", b"^^2f")
    leak = b"\\special{pdf:fstream @x (" + secret + b")}\\special{pdf:put @catalog << /Leak @x >>}"
    cases = [
        ("fstream", leak, 2, "the special as it is"),
        ("csname", b"\\csname special\\endcsname{pdf:fstream @x (" + secret + b")}", 2, "through \\csname"),
        ("hats", b"^^5cspecial{pdf:fstream @x (" + hat + b")}", 2, "^^5c for the backslash, ^^2f for the slashes"),
        ("let", b"\\let\\s=\\special \\s{pdf:image (" + os.path.join(outside, "OUTSIDE.pdf").encode() + b")}", 2,
         "an outside PDF page, through \\let"),
        ("expandafter", b"\\def\\p{spe}\\expandafter\\let\\expandafter\\s\\csname\\p cial\\endcsname\\s{pdf:ima\\p}",
         0, "built from pieces with \\expandafter: no line holds it"),
        ("attachment", b"\\special{pdf:fstream @f (" + hat + b")}\\special{pdf:ann width 9pt height 9pt << /Subtype "
         b"/FileAttachment /FS << /Type /Filespec /F (s.txt) /EF << /F @f >> >> >>}", 2, "a file attachment"),
        ("javascript", b"\\special{pdf:put @catalog << /OpenAction << /S /JavaScript /JS (app.alert(1)) >> >>}", 2,
         "JavaScript run on opening"),
        ("launch", b"\\special{pdf:ann width 9pt height 9pt << /Subtype /Link /A << /S /Launch /F (/bin/sh) >> >>}", 2,
         "a Launch action"),
        ("psfile", b"\\special{PSfile=x.ps}", 2, "PostScript for Ghostscript"),
        ("papersize", b"\\special{papersize=" + b"9" * 200 + b"mm,1mm}", 2, "a page 3.1e199 pt wide"),
        ("a3", b"\\special{papersize=297mm,420mm}", 2, "a paper size quarn's label never writes"),
    ]
    for name, track, line, shows in cases:
        data = os.path.join(folder, f"{name}.DAT")
        write(data, b"#A\r\n" + track + b" T\r\n")
        result = run([data])
        where = f"{data}:{line}" if line else data
        want = f"quarn-pdf: {where}: error: the document asks dvipdfmx for the TeX special \"".encode()
        checks.expect(f"a special {shows} stops the run, naming {os.path.basename(where)}",
                      result.returncode == 1 and want in result.stderr
                      and b"; nothing written. Take the TeX command out of the data file.\n" in result.stderr,
                      shown(result))
        checks.expect(f"and writes nothing: no PDF, no document ({name})",
                      not any(os.path.exists(data[:-3] + e) for e in ("pdf", "tex")))

    # A harmless data file whose name is TeX: quarn writes the name into its document.
    name_tex = (b"a\n\\AtBeginDocument{" + leak.replace(b"/", b"^^2f") + b"}\n%.DAT")
    data = os.path.join(folder.encode(), name_tex)
    write(data, data_file(HARMLESS))
    result = run([data])
    pdf = data[:-3] + b"pdf"
    checks.expect("a data file named as TeX is typeset as a harmless file",
                  result.returncode == 0 and os.path.exists(pdf), shown(result))
    checks.expect("and nothing of an outside file comes into its PDF",
                  os.path.exists(pdf) and SECRET_WORD not in pdfsafety.inflated(pdf))

    limits = [
        ("loop", b"\\gdef\\x{\\x}\\x", ["--tex-time-limit", "2"],
         b"platex was stopped: it ran longer than 2 s, its time limit; nothing written: if it is meant to take so long, "
         b"give it more with --tex-time-limit SECONDS\n", "a loop with no end"),
        ("flood", b"\\gdef\\y{\\message{" + b"A" * 200 + b"}\\y}\\y", [],
         b"platex was stopped: it printed more than 8 MB, its output limit; nothing written: no label or sheet needs "
         b"as much: look for TeX in the data file that repeats itself\n", "a message without end"),
    ]
    for name, track, options, want, shows in limits:
        data = os.path.join(folder, f"{name}.DAT")
        write(data, b"#A\r\n" + track + b"\r\n")
        start = time.monotonic()
        result = run(options + [data])
        seconds = time.monotonic() - start
        checks.expect(f"{shows} is stopped at its limit, in {seconds:.1f} s",
                      result.returncode == 1 and seconds < 15
                      and result.stderr.endswith(f"quarn-pdf: {data}: error: ".encode() + want)
                      and not any(os.path.exists(data[:-3] + e) for e in ("pdf", "tex")), shown(result))
    # A dvipdfmx that fails leaves its scratch file where TMPDIR says: in the run's own directory,
    # which goes with the run. The stand-in does as dvipdfmx does on a failure.
    bin_dir = os.path.join(folder, "failing-dvipdfmx")
    executable(os.path.join(bin_dir, "dvipdfmx"),
               '#!/bin/sh\nmktemp "${TMPDIR:-/tmp}/dvipdfmx.XXXXXX" >/dev/null\necho "dvipdfmx:fatal: stand-in"\nexit 1\n')
    data = os.path.join(folder, "scratch.DAT")
    write(data, data_file(HARMLESS))
    result = run([data], env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
    checks.expect("a failing dvipdfmx leaves nothing in TMPDIR",
                  result.returncode == 1 and b"dvipdfmx failed on" in result.stderr and not run.leftovers(),
                  f"left {run.leftovers()}\n" + shown(result))
    result = run(["--tex-time-limit", "0", data])
    checks.expect("--tex-time-limit 0 is refused",
                  result.returncode == 2 and result.stderr == usage_error(
                      "--tex-time-limit takes a whole number of seconds from 1 to 86400, not '0'"),
                  shown(result))


def glyph_warnings(run, checks, source_dir, work):
    folder = os.path.join(work, "glyphs")
    bin_dir = os.path.join(folder, "bin")
    # dvipdfmx as it is, with the warning it gives for a glyph it cannot map.
    executable(os.path.join(bin_dir, "dvipdfmx"),
               f"#!/bin/sh\n'{shutil.which('dvipdfmx')}' \"$@\"; status=$?\n"
               "echo 'dvipdfmx:warning: Unable to map CID to code: CID=3832' >&2\nexit $status\n")
    data = os.path.join(folder, "TAPE.DAT")
    shutil.copyfile(os.path.join(source_dir, "examples", "TAPE.DAT"), data)
    env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"]}
    tex = data[:-3] + "tex"
    want = ": dvipdfmx could not map the character {}U+723A (glyph CID 3832) to a character code: " \
           "it may print as a box\n"
    result = run([data], env=env)
    checks.expect("dvipdfmx's unmapped glyph is a warning naming the character, in UTF-8",
                  result.returncode == 0 and
                  result.stderr.decode() == f"quarn-pdf: warning: {tex}" + want.format("爺 "), shown(result))
    result = run([data], env=dict(env, LC_ALL="C"))
    checks.expect("and by its code point alone on a console that is not UTF-8",
                  result.returncode == 0 and result.stderr.decode() == f"quarn-pdf: warning: {tex}" + want.format(""),
                  shown(result))


def missing_tools(run, checks, source_dir, work):
    folder = os.path.join(work, "tools")
    data = os.path.join(folder, "TAPE.DAT")
    os.makedirs(folder)
    shutil.copyfile(os.path.join(source_dir, "examples", "TAPE.DAT"), data)
    only_tex = os.path.join(folder, "only-tex")
    only_platex = os.path.join(folder, "only-platex")
    for directory, tools in ((only_tex, ("platex", "dvipdfmx")), (only_platex, ("platex",))):
        os.makedirs(directory)
        for tool in tools:
            os.symlink(shutil.which(tool), os.path.join(directory, tool))
    empty = os.path.join(folder, "empty")
    os.makedirs(empty)
    cases = [
        ("platex", [data], empty,
         "platex not found. Install the Japanese LaTeX system (Debian: apt-get install texlive-lang-japanese "
         "fonts-ipaexfont-mincho)."),
        ("dvipdfmx", [data], only_platex,
         "dvipdfmx not found (Debian: texlive-binaries, installed with texlive-lang-japanese)."),
        ("pdftoppm", ["--png", data], only_tex,
         "pdftoppm not found, needed for --png (Debian: apt-get install poppler-utils)."),
    ]
    for tool, args, path, message in cases:
        result = run(args, env={"PATH": path})
        checks.expect(f"a missing {tool} is named with where it comes from",
                      result.returncode == 2 and result.stderr.decode() == f"quarn-pdf: {message}\n"
                      and not os.path.exists(data[:-3] + "pdf"), shown(result))
    result = run([data], env={"QUARN": os.path.join(folder, "no-quarn")})
    checks.expect("a QUARN that is no program is named",
                  result.returncode == 2 and result.stderr.decode() ==
                  f"quarn-pdf: QUARN is set to '{folder}/no-quarn', which is not an executable program.\n",
                  shown(result))


def console_texts(run, checks, work):
    missing = os.path.join(work, "no such tape.DAT")
    # quarn's own message: ファイル "NAME" が開けません.
    message = sjis('ファイル "') + missing.encode() + sjis('" が開けません.')
    heading = f"quarn-pdf: quarn failed on {missing} (exit status 1):\n".encode()
    for locale, want in (("C.UTF-8", message.decode("cp932").encode()), ("C", message)):
        result = run([missing], env={"LC_ALL": locale})
        checks.expect(f"quarn's message in the console's encoding (LC_ALL={locale})",
                      result.returncode == 1 and result.stderr.endswith(b"\n" + heading + want + b"\n"),
                      result.stderr)
    # A name in UTF-8 stays as the terminal gave it, inside a message converted around it.
    missing = os.path.join(work, "テープ 1985", "なし.DAT")
    result = run([missing], env={"LC_ALL": "C.UTF-8"})
    checks.expect("a UTF-8 file name inside quarn's message stays as it is",
                  result.returncode == 1 and result.stderr.endswith(
                      f"quarn failed on {missing} (exit status 1):\nファイル \"{missing}\" が開けません.\n".encode()),
                  result.stderr)


USAGE = (b"usage: quarn-pdf [--png] [--tex-time-limit SECONDS] DATAFILE...\n"
         b"       quarn-pdf --calibrate [OUTPUT.pdf]\n")


def usage_error(text):
    """A wrong command line's message, as every companion program gives it."""
    return b"quarn-pdf: error: " + text.encode() + b"\n" + USAGE + b"Try 'quarn-pdf --help' for more.\n"


def command_line(run, checks, work):
    result = run(["--version"])
    version = os.environ["QUARN_VERSION"]
    checks.expect("--version", result.returncode == 0 and result.stdout == f"quarn-pdf (quarn) {version}\n".encode(),
                  shown(result))
    result = run(["--help"])
    checks.expect("--help shows the usage on standard output",
                  result.returncode == 0 and result.stdout.startswith(USAGE),
                  shown(result))
    result = run([])
    checks.expect("no data file: the usage on standard error, status 2",
                  result.returncode == 2 and result.stdout == b"" and result.stderr == usage_error("no data file named"),
                  shown(result))
    result = run(["--bogus", "x.DAT"])
    checks.expect("an unknown option is named",
                  result.returncode == 2 and result.stderr == usage_error("unknown option --bogus"),
                  shown(result))
    result = run(["--png", "--calibrate"])
    checks.expect("--png with --calibrate is refused",
                  result.returncode == 2 and result.stderr == usage_error("--png does not go with --calibrate"),
                  shown(result))
    result = run(["--calibrate", "a.pdf", "b.pdf"])
    checks.expect("--calibrate with two names is refused",
                  result.returncode == 2 and result.stderr == usage_error("--calibrate takes at most one output name"),
                  shown(result))


def outputs(run, checks, source_dir, work):
    """Where the output goes wrong: a file that cannot be written is named with the reason, and
    standard output that cannot be written fails the run; a data file named "-" is checked and
    typeset as that file, not as standard input."""
    folder = os.path.join(work, "outputs")
    os.makedirs(folder)
    result = run(["--calibrate", "nodir/x.pdf"], cwd=folder)
    checks.expect("an output in a missing folder: named with the reason",
                  result.returncode == 2 and result.stderr.endswith(
                      b"quarn-pdf: cannot write nodir/x.pdf: No such file or directory\n"), shown(result))
    data = os.path.join(folder, "TAPE.DAT")
    shutil.copyfile(os.path.join(source_dir, "examples", "TAPE.DAT"), data)
    with open("/dev/full", "wb") as full:
        result = subprocess.run([run.quarn_pdf, data], env=run.env, stdin=subprocess.DEVNULL, stdout=full,
                                stderr=subprocess.PIPE)
    checks.expect("standard output that cannot be written: status 2 and the reason",
                  result.returncode == 2 and result.stderr.endswith(
                      b"quarn-pdf: cannot write to standard output: No space left on device\n"), result.stderr)
    dash = os.path.join(folder, "dash")
    write(os.path.join(dash, "-"), data_file(b"Dash") + b"*X\r\n")
    result = run(["-"], cwd=dash)
    checks.expect('a data file named "-": checked as that file, and typeset',
                  result.returncode == 0 and b'./-:10: warning: directive line "*X"' in result.stderr
                  and b"quarn-pdf: wrote " in result.stdout, shown(result))


def interrupted(run, checks, source_dir, work):
    """Stopped while platex runs: by Ctrl-C, which the terminal sends to the whole process group,
    or by a SIGTERM to quarn-pdf alone, which must stop platex itself. Either way the run ends
    with 128 + the signal's number and leaves no temporary directory and no PDF."""
    for name, signal_number, whole_group in (("Ctrl-C", signal.SIGINT, True), ("SIGTERM", signal.SIGTERM, False)):
        folder = os.path.join(work, "interrupt-" + name)
        bin_dir = os.path.join(folder, "bin")
        started = os.path.join(folder, "platex-started")
        executable(os.path.join(bin_dir, "platex"), f"#!/bin/sh\ntouch '{started}'\nexec sleep 60\n")
        data = os.path.join(folder, "TAPE.DAT")
        shutil.copyfile(os.path.join(source_dir, "examples", "TAPE.DAT"), data)
        env = dict(run.env, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        process = subprocess.Popen([run.quarn_pdf, data], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        for _ in range(600):
            if os.path.exists(started) or process.poll() is not None:
                break
            time.sleep(0.05)
        checks.expect(f"{name}: the stand-in platex was started", os.path.exists(started))
        if whole_group:
            os.killpg(process.pid, signal_number)
        else:
            process.send_signal(signal_number)
        try:
            status = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            status = None
        checks.expect(f"{name} ends quarn-pdf with status {128 + signal_number} and leaves nothing behind",
                      status == 128 + signal_number and not run.leftovers()
                      and not os.path.exists(data[:-3] + "pdf"), f"status {status}, left {run.leftovers()}")


def openout(name, lines):
    """TeX that writes `lines` into the file `name` beside the document, as \\openout may."""
    tex = b"\\immediate\\openout5=" + name
    for line in lines:
        tex += b"\\immediate\\write5{" + line + b"}"
    return tex + b"\\immediate\\closeout5 "


def planted_files(run, checks, work):
    """What TeX writes beside the document is never read by dvipdfmx, which kpathsea would have
    look there first: a font map (pdftex.map, the maps dvipdfmx.cfg names, quarn's own) that
    names a font file outside by its absolute path, to be embedded in the PDF. Each map
    gives the title's font, CMR12, the glyphs of an outside file, a copy of CMTT10: were it read,
    the PDF would hold CMTT10 instead, and strace (where there) would see the file opened."""
    folder = os.path.join(work, "planted")
    outside = os.path.join(work, "outside-fonts")
    os.makedirs(outside, exist_ok=True)
    found = subprocess.run(["kpsewhich", "cmtt10.pfb"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    source = found.stdout.decode().strip()
    if found.returncode != 0 or not source:
        checks.expect("cmtt10.pfb is found for the planted maps (Debian: texlive-fonts-recommended)", False)
        return
    stolen = os.path.join(outside, "stolen.pfb")
    shutil.copyfile(source, stolen)
    line = b"cmr12 CMR12 <" + stolen.encode()
    cases = [
        ("map", openout(b"pdftex.map", [line]), "pdftex.map"),
        ("kanjix", openout(b"kanjix.map", [line]), "kanjix.map (dvipdfmx.cfg's)"),
        ("ckx", openout(b"ckx.map", [line]), "ckx.map (dvipdfmx.cfg's)"),
        ("ours", openout(b"quarn-ipaex.map", [line]), "map of the name of quarn's own"),
    ]
    tracer = shutil.which("strace")
    # LeakSanitizer stops the world with ptrace, which a traced program cannot: leaks are the
    # untraced runs' business.
    traced_env = dict(run.env, ASAN_OPTIONS=":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                                    "detect_leaks=0"])))
    for name, tex, shows in cases:
        data = os.path.join(folder, f"{name}.DAT")
        write(data, data_file(tex + b"Title"))
        trace = os.path.join(folder, f"{name}.trace")
        if tracer:
            result = subprocess.run([tracer, "-f", "-qq", "-e", "trace=open,openat", "-o", trace, run.quarn_pdf, data],
                                    env=traced_env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE)
        else:
            result = run([data])
        pdf = data[:-3] + "pdf"
        fonts = subprocess.run(["pdffonts", pdf], stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout
        checks.expect(f"a planted {shows}: typeset with the title's own font",
                      result.returncode == 0 and b"+CMR12 " in fonts and b"CMTT10" not in fonts,
                      shown(result) + fonts.decode("utf-8", "replace"))
        if tracer:
            with open(trace, "rb") as f:
                opened = [l for l in f.read().splitlines() if stolen.encode() in l]
            checks.expect(f"a planted {shows}: the outside font file is never opened", not opened,
                          b"\n".join(opened))


def main(argv):
    if len(argv) != 5:
        print(__doc__)
        return 2
    for tool, package in TOOLS:
        if shutil.which(tool) is None:
            message = f"{tool} not found (Debian package {package})"
            if os.environ.get("QUARN_REQUIRE_TYPESET"):
                print(f"FAIL: {message}, and QUARN_REQUIRE_TYPESET asks for the typeset checks")
                return 1
            print(f"SKIPPED: {message}")
            return SKIPPED
    quarn, quarn_pdf, source_dir, work = (os.path.abspath(a) for a in argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    run = Runner(quarn, quarn_pdf, work)
    checks = Checks()
    several_files(run, checks, source_dir, work)
    utf8_files(run, checks, work)
    no_escape(run, checks, work)
    unsafe_tex(run, checks, work)
    planted_files(run, checks, work)
    glyph_warnings(run, checks, source_dir, work)
    missing_tools(run, checks, source_dir, work)
    console_texts(run, checks, work)
    command_line(run, checks, work)
    outputs(run, checks, source_dir, work)
    checks.expect("no run left anything in the temporary directory", not run.leftovers(), str(run.leftovers()))
    unsafe = pdfsafety.unsafe_pdfs(work)
    checks.expect("no PDF made holds an action, annotation, attachment, form or script", not unsafe, str(unsafe))
    interrupted(run, checks, source_dir, work)
    return checks.report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
