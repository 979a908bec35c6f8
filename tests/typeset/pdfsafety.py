"""What a PDF from quarn's programs must never hold: actions, annotations, attachments, forms or
scripts. Every object is read, with the standard library alone (so that it runs in the TeX Live
chroot too): the objects written plainly in the file, and those packed in object streams,
inflated; every name in them is looked at with its #XX escapes undone, so that /J#53 is /JS.
The data of other streams (page contents, fonts, images) is left out: it cannot hold any of
these, and a font's bytes could look like one by chance.

  pdfsafety.py FILE.pdf...   prints what each file holds; status 1 when one holds any.
"""

import os
import re
import sys
import zlib

ACTIVE_NAMES = {"OpenAction", "AA", "Annots", "Annot", "JavaScript", "JS", "Launch", "EmbeddedFile",
                "EmbeddedFiles", "FileAttachment", "Filespec", "URI", "SubmitForm", "ImportData", "ResetForm",
                "AcroForm", "XFA", "RichMedia", "GoToR", "GoToE", "Movie", "Sound", "Rendition", "Hide",
                "Named", "SetOCGState", "Trans", "Widget", "Link"}
_STREAM = re.compile(rb"stream\r?\n")
_NAME = re.compile(rb"/([^\s/<>\[\]()%{}]*)")


def _object_texts(data):
    """The file's objects as text: the file with every stream's data cut out, and the inflated
    object streams. A list of problems for object streams it cannot read."""
    texts, problems = [], []
    at = 0
    for match in _STREAM.finditer(data):
        if match.start() < at:
            continue
        end = data.find(b"endstream", match.end())
        if end < 0:
            problems.append(f"a stream at byte {match.start()} has no end")
            break
        texts.append(data[at:match.start()])
        dictionary = data[data.rfind(b"obj", 0, match.start()):match.start()]
        if re.search(rb"/Type\s*/ObjStm\b", dictionary):
            if not re.search(rb"/Filter\s*/FlateDecode\b", dictionary) or b"/DecodeParms" in dictionary:
                problems.append(f"an object stream at byte {match.start()} in a form this check does not read")
            else:
                try:
                    texts.append(zlib.decompressobj().decompress(data[match.end():end]))
                except zlib.error as error:
                    problems.append(f"an object stream at byte {match.start()} does not inflate: {error}")
        at = end + len(b"endstream")
    texts.append(data[at:])
    return texts, problems


def active_content(pdf):
    """The active names that `pdf` holds, in order of first appearance, and any object stream it
    could not read."""
    with open(pdf, "rb") as f:
        data = f.read()
    texts, found = _object_texts(data)
    for text in texts:
        for match in _NAME.finditer(text):
            name = re.sub(rb"#([0-9A-Fa-f]{2})", lambda m: bytes([int(m.group(1), 16)]), match.group(1))
            name = name.decode("latin-1")
            if name in ACTIVE_NAMES and "/" + name not in found:
                found.append("/" + name)
    return found


def inflated(pdf):
    """The file's bytes with every stream that inflates put in inflated, so that a file's bytes
    embedded in it can be looked for."""
    with open(pdf, "rb") as f:
        data = f.read()
    parts = [data]
    for match in _STREAM.finditer(data):
        end = data.find(b"endstream", match.end())
        try:
            parts.append(zlib.decompressobj().decompress(data[match.end():end if end >= 0 else len(data)]))
        except zlib.error:
            pass
    return b"".join(parts)


def pdfs_under(folder):
    for root, _, files in os.walk(folder):
        for name in sorted(files):
            if name.lower().endswith(".pdf"):
                yield os.path.join(root, name)


def unsafe_pdfs(folder):
    """(path, names) for every PDF under `folder` that holds active content."""
    return [(pdf, names) for pdf in pdfs_under(folder) for names in [active_content(pdf)] if names]


def main(argv):
    status = 0
    for pdf in argv[1:]:
        names = active_content(pdf)
        print(f"{pdf}: {' '.join(names) if names else 'nothing active'}")
        status = 1 if names else status
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
