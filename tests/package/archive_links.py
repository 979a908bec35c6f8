#!/usr/bin/env python3
"""Every relative link of the README in a release zip names a file that the zip holds.

    archive_links.py ZIP

The README is the one at the top of the zip's single top folder. A link is a Markdown inline
link or image, [text](target) or ![text](target), or a reference definition, [name]: target;
a target with a scheme (https:, mailto:) or only a #fragment is not a file and is passed over,
and a target's #fragment is not part of its name. Prints each missing target with its line and
exits 1 if there is one, 2 if the zip has no README.
"""
import posixpath
import re
import sys
import zipfile

INLINE = re.compile(r"!?\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def links(text):
    """(line number, target) of every link in the Markdown text, code spans and blocks left out."""
    in_fence = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith(("    ", "\t")):
            continue
        line = re.sub(r"`[^`]*`", "", line)
        for match in INLINE.finditer(line):
            yield number, match.group(1)
        match = REFERENCE.match(line)
        if match:
            yield number, match.group(1)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with zipfile.ZipFile(sys.argv[1]) as archive:
        names = set(archive.namelist())
        tops = {name.split("/", 1)[0] for name in names}
        readme = next((top + "/README.md" for top in tops if top + "/README.md" in names), None)
        if readme is None:
            print(f"{sys.argv[1]}: no README.md in its top folder", file=sys.stderr)
            return 2
        text = archive.read(readme).decode("utf-8")
    folders = {posixpath.dirname(name) for name in names}
    top = posixpath.dirname(readme)
    missing = 0
    for number, target in links(text):
        if SCHEME.match(target) or target.startswith("#"):
            continue
        path = posixpath.normpath(posixpath.join(top, target.split("#", 1)[0]))
        if path not in names and path not in folders:
            print(f"{readme}:{number}: the link to {target} names nothing in the zip", file=sys.stderr)
            missing += 1
    if missing:
        return 1
    print(f"archive_links.py: every relative link of {readme} is in the zip")
    return 0


if __name__ == "__main__":
    sys.exit(main())
