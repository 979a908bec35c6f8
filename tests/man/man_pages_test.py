#!/usr/bin/env python3
"""The man pages' references kept true: every page of the family that a page names exists in
man/; each page's SEE ALSO lists the rest of the family, in the one order (quarn, then the
companions by name), before any other program; every installed path they give is one that
CMake installs, under PREFIX or the Debian package's /usr, never a fixed /usr/local; a program
"described in" a page is the one that page describes; and no page recommends the iconv
pipeline that cuts a data file short.

Usage: man_pages_test.py SOURCE_DIR"""
import pathlib
import re
import sys


def plain(roff):
    """The page's text with its macros and escapes taken out, one line per source line."""
    lines = []
    for line in roff.splitlines():
        if line.startswith('.\\"'):
            continue
        line = re.sub(r'^\.(BR|RB|IR|RI|BI|IB|B|I)\s+', '', line)
        if line.startswith('.'):
            lines.append('')
            continue
        line = line.replace('\\-', '-').replace('\\(aq', "'").replace('\\e', '\\')
        line = re.sub(r'\\f[BIRP]', '', line)
        lines.append(line.replace('"', ''))
    return lines


def installed_data(cmake_lists):
    """What CMake installs under DATADIR/quarn: the paths below share/quarn."""
    found = set()
    for match in re.finditer(r'install\((?:FILES|DIRECTORY)\s+(\S+)\s+DESTINATION\s+\$\{CMAKE_INSTALL_DATADIR\}/quarn(\S*)\)',
                             cmake_lists):
        source, destination = match.group(1), match.group(2)
        if source.endswith('/'):
            found.add('share/quarn' + destination)
        else:
            found.add('share/quarn' + destination + '/' + source.rsplit('/', 1)[-1])
    return found


def main():
    top = pathlib.Path(sys.argv[1])
    pages = {path.stem: path.read_text(encoding='utf-8') for path in sorted((top / 'man').glob('*.1'))}
    family = sorted(name for name in pages if name == 'quarn' or name.startswith('quarn-'))
    build_files = [top / 'CMakeLists.txt'] + sorted((top / 'cmake').glob('*.cmake'))
    data = installed_data('\n'.join(path.read_text(encoding='utf-8') for path in build_files))
    faults = []
    if not data:
        faults.append('CMakeLists.txt, cmake/*.cmake: no install into DATADIR/quarn found')

    for name, roff in pages.items():
        lines = plain(roff)
        text = ' '.join(lines)
        # Cross references: ".BR quarn-x (1)" must name a page of man/.
        for match in re.finditer(r'^\.BR\s+"?(quarn[\w-]*)"?\s+\((\d)\)', roff, re.M):
            if match.group(1) not in pages:
                faults.append(f'{name}.1: names {match.group(1)}({match.group(2)}), which man/ has no page for')

        # SEE ALSO: the rest of the family first, in the family's order.
        see_also = re.search(r'^\.SH SEE ALSO\n(.*?)(?=^\.SH|\Z)', roff, re.M | re.S)
        if see_also is None:
            faults.append(f'{name}.1: no SEE ALSO')
        else:
            named = re.findall(r'^\.BR\s+(\S+)\s+\(\d\)', see_also.group(1), re.M)
            want = [page for page in family if page != name]
            if named[:len(want)] != want:
                faults.append(f'{name}.1: SEE ALSO lists {named}, want first {want}')

        # Installed paths: share/quarn/... under PREFIX, /usr (Debian) or beside bin (relative).
        if '/usr/local' in text:
            faults.append(f'{name}.1: gives a fixed /usr/local path; say PREFIX or the Debian package\'s /usr')
        for match in re.finditer(r'(\S*?)(share/quarn[\w./-]*)', text):
            before, path = match.group(1), match.group(2).rstrip('.,;:)')
            if before not in ('', 'PREFIX/', '/usr/', '(', '`'):
                faults.append(f'{name}.1: {before}{path}: installed paths start with PREFIX/ or /usr/')
            if path != 'share/quarn' and path not in data:
                faults.append(f'{name}.1: {path}: CMake installs nothing there (it installs {sorted(data)})')

        # "quarn-x, described in page(1)": the page is that program's.
        for match in re.finditer(r'([\w-]+)\s*,?\s+(?:is\s+)?described\s+in\s+([\w-]+)\s*\(1\)', text):
            described, page = match.group(1), match.group(2)
            if page not in pages:
                faults.append(f'{name}.1: {described} described in {page}(1), which man/ has no page for')
            elif not re.search(r'^\.SH NAME\n' + re.escape(described) + r'\b', pages[page].replace('\\-', '-'), re.M):
                faults.append(f'{name}.1: says {described} is described in {page}(1), which describes another program')

        # The pipeline that stops silently at the first character Shift-JIS lacks.
        if re.search(r'iconv\s+-f\s+UTF-8\s+-t\s+SHIFT_JIS', text, re.I):
            faults.append(f'{name}.1: shows iconv -f UTF-8 -t SHIFT_JIS, which cuts a data file short: show quarn-convert')

    for fault in faults:
        print(fault)
    print(f'{len(pages)} pages, family {family}, installed {sorted(data)}: {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
