"""What a data file's titles and track texts must print, and whether a PDF's text holds them.

The texts are worked out from the data file's own bytes with the data file's reading rules
(comment and blank lines, option blocks, inline comments, the title and side-list directives),
not taken from quarn's document, so that the check also catches a text quarn lost on the way.

pTeX prints the JIS X 0208 characters of Shift-JIS and ASCII, and of CP932's extensions those that
the programs' one measured table (src/label/prints_table.cpp: most of NEC's row 13, such as the
circled digits from 0x8740) says print as meant. It cannot print half-width katakana (single bytes
0xA1 to 0xDF), the other extensions (the IBM kanji) or user-defined codes: those characters are
set aside, named, and split
the text where they stand. pTeX holds its text as EUC-JP inside, where every two bytes from 0xA1
up make one character, and a half-width katakana's byte is taken over as it is: after an odd
number of them, each two bytes pair across character bounds up to the next ASCII byte, so the
characters there print as other kanji (ｻﾏｰ・ﾄﾞﾘｰﾑ as 始亜δ渫委) and are set aside too. Of the rest, the words of letters, digits and Japanese characters are
what the PDF must show; LaTeX markup, blanks and ASCII punctuation only separate words, since
LaTeX turns them into other things (\\& into &, `` into a curly quote, \\textit into nothing).
"""

import os
import re
import unicodedata

CTRL_Z = 0x1A
READ_SIZE = 255  # one read of a data-file line takes at most this many bytes, line end included
MAX_ENTRIES = 30
SIDE_LETTERS = ("\uff21", "\uff22")  # Ａ and Ｂ, the side letters of the card and the seals

# JIS-to-Unicode tables disagree about a few JIS X 0208 characters: fold each to one form.
_FOLD = str.maketrans({"\u301c": "~", "\u2015": "\u2014", "\u2212": "-", "\u2016": "\u2225"})
_CONTROL_WORD = re.compile(rb"\\[A-Za-z]+")

_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "label", "prints_table.cpp")


def printed_extension_ranges(path=_TABLE):
    """The ranges of codes outside JIS X 0208 that print as meant, from the programs' table."""
    with open(path, encoding="ascii") as f:
        return [(int(a, 16), int(b, 16)) for a, b in re.findall(r"\{0x([0-9A-F]{4}), 0x([0-9A-F]{4})\}", f.read())]


_PRINTED_EXTENSIONS = printed_extension_ranges()


def _prints_as_extension(pair):
    code = pair[0] << 8 | pair[1]
    return any(low <= code <= high for low, high in _PRINTED_EXTENSIONS)


def is_sjis_lead(byte):
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFF


def _read_lines(data):
    """The data file's lines as its reader delivers them: (text, is_star), comment and blank
    lines left out."""
    end = data.find(bytes([CTRL_Z]))
    data = (data if end < 0 else data[:end]).replace(b"\r", b"")
    pos = 0
    while pos < len(data):
        line_end = data.find(b"\n", pos)
        stop = len(data) if line_end < 0 else line_end + 1
        line = data[pos:min(stop, pos + READ_SIZE)]
        pos += len(line)
        line = line.split(b"\0", 1)[0]
        if line[:1] in (b"%", b"\n"):
            continue
        last = len(line) - (2 if line.endswith(b"\n") else 1)
        text = line
        if last >= 0 and line[last:last + 1] == b">":
            opening = line.rfind(b"<", 0, max(0, last - 1))
            if opening >= 0:
                text = line[:opening]
        i = 0
        while i < len(text):
            if is_sjis_lead(text[i]):
                i += 2
            elif text[i:i + 1] == b"%":
                text = text[:i]
                break
            else:
                i += 1
        if text.endswith(b"\n"):
            text = text[:-1]
        yield text, text.startswith(b"*")


def printed_texts(data):
    """The title lines and the track texts that quarn's document prints, as bytes."""
    lines = _read_lines(data)
    titles, title_last = [b"", b""], 0
    sides = [[b""] * MAX_ENTRIES, [b""] * MAX_ENTRIES]
    counts = [0, 0]

    def value_line():
        return next(lines, None)

    for text, _ in lines:
        letter = text[1:2]
        if letter == b"T":
            for slot in (0, 1):
                line = value_line()
                if line is None:
                    break
                titles[slot] = line[0]
                if line[1]:
                    break
                title_last = slot
            if title_last == 0:
                titles[1] = b""
        elif letter in (b"A", b"B"):
            side = 0 if letter == b"A" else 1
            for i in range(MAX_ENTRIES):
                line = value_line()
                if line is None:
                    break
                sides[side][i] = line[0]
                if line[1]:
                    break
                counts[side] = i + 1
        elif letter in (b"D", b"I", b"N", b"S"):
            value_line()
        elif letter == b"P":
            while True:
                line = value_line()
                if line is None or line[1]:
                    break
    return titles[:title_last + 1] + sides[0][:counts[0]] + sides[1][:counts[1]]


def split_text(text):
    """The words of a text that the PDF must show, and the characters that pTeX cannot print."""
    words, unprintable = [], []
    word = ""
    odd = False  # an odd number of single high bytes since the last ASCII byte
    i = 0

    def cut():
        nonlocal word
        if word:
            words.append(word)
        word = ""

    while i < len(text):
        byte = text[i]
        if is_sjis_lead(byte):
            pair = text[i:i + 2]
            i += 2
            try:
                if odd:
                    raise UnicodeDecodeError("shift_jis", pair, 0, 2, "out of step")
                if _prints_as_extension(pair):
                    word += pair.decode("cp932")
                else:
                    word += pair.decode("shift_jis")  # JIS X 0208 only: no other CP932 extensions
            except UnicodeDecodeError:
                unprintable.append(pair.decode("cp932", "replace"))
                cut()
            continue
        if byte >= 0x80:
            unprintable.append(bytes([byte]).decode("cp932", "replace"))
            cut()
            odd = not odd
            i += 1
            continue
        odd = False
        control = _CONTROL_WORD.match(text, i)
        if control:
            cut()
            i = control.end()
        elif byte == ord("\\"):
            cut()
            i += 2  # a control symbol such as \& or \,
        elif chr(byte).isalnum():
            word += chr(byte)
            i += 1
        else:
            cut()
            i += 1
    cut()
    return words, unprintable


def normalize(text):
    """Text as compared: compatibility forms folded (full-width letters, ligatures), the
    disputed JIS characters in one form, no white space."""
    return re.sub(r"\s+", "", unicodedata.normalize("NFKC", text).translate(_FOLD))


def text_problems(pdf_text, data):
    """Problems of a PDF's text (pdftotext's UTF-8) against the data file's bytes, and the
    characters of the data file's texts that pTeX cannot print."""
    problems, unprintable = [], []
    for letter in SIDE_LETTERS:
        if letter not in pdf_text:
            problems.append(f"the side letter {letter} is not in the PDF's text")
    page = normalize(pdf_text)
    for text in printed_texts(data):
        words, lost = split_text(text)
        unprintable += lost
        missing = [w for w in words if normalize(w) not in page]
        if missing:
            shown = text.decode("cp932", "replace")
            problems.append(f"the text {shown!r} is not in the PDF's text: "
                            + ", ".join(repr(w) for w in missing) + " missing")
    return problems, unprintable
