#!/usr/bin/env python3
"""quarn-studio's Windows build under Wine: it starts, prints its address, answers its page over
loopback and its API only with the key in its header, and a preview says the TeX tools are
missing in the words quarn-pdf says it with.

Usage: wine_test.py WINE DIR QUARN_STUDIO.exe QUARN_PDF DATA_FILE
(QUARN_PDF: the test's runner of quarn-pdf.exe under Wine.)"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_server import Studio, STAND_IN  # noqa: E402

failures = []


def check(what, condition, detail=''):
    print(('ok: ' if condition else 'FAILED: ') + what + ('' if condition or not detail else f': {detail}'))
    if not condition:
        failures.append(what)


def windows_name(path):
    return 'Z:' + str(path).replace('/', '\\')


def main():
    wine, wine_dir, studio_exe, quarn_pdf, data_file = sys.argv[1:6]
    here = os.path.dirname(os.path.abspath(__file__))
    folder = pathlib.Path(tempfile.mkdtemp(prefix='studio-wine-'))
    shutil.copy(data_file, folder / 'TAPE.DAT')
    # No TeX on the Windows PATH, and none in TeX Live's own folder of this prefix.
    environment = {'WINEPATH': ''}
    said = subprocess.run([quarn_pdf, str(folder / 'TAPE.DAT')], capture_output=True, cwd=folder,
                          env=dict(os.environ, **environment))
    missing = said.stderr.decode('utf-8', 'replace').strip()
    check('quarn-pdf says a TeX tool is missing', said.returncode == 2 and missing.startswith('quarn-pdf: '), missing)
    stand_in = False
    studio = Studio(studio_exe, windows_name(folder), environment=environment,
                    command=('bash', os.path.join(here, 'wine_live.sh'), wine, wine_dir))
    try:
        stand_in = f'quarn-studio: no preview: {STAND_IN}' in studio.said
        check('it says there is no preview, as quarn-pdf says it', stand_in or
              f'quarn-studio: no preview: {missing[len("quarn-pdf: "):]}' in studio.said, studio.said)
        page = pathlib.Path(here, '..', '..', 'src', 'studio', 'page', 'studio.html').read_bytes()
        answer = studio.get('/', key=None)
        check('the page, over loopback (it holds no secret: served without the key)',
              answer.status == 200 and answer.body == page, f'{answer.status} {answer.body[:100]!r}')
        answer = studio.get('/api/tapes', key=None)
        check('the API without the key: refused', answer.status == 403, answer.status)
        answer = studio.get('/api/tapes')
        check('the folder\'s tapes', answer.status == 200 and [t['name'] for t in answer.json()['tapes']] == ['TAPE.DAT'],
              answer.body[:200])
        answer = studio.post('/api/preview', {'text': '*T\nx\n*\n', 'name': '', 'channel': 'wine', 'seq': 1})
        body = answer.json() if answer.status == 200 else {}
        words = [m.get('text') for m in body.get('messages', [])]
        check('a preview: no TeX tools, in quarn-pdf\'s words', body.get('state') == 'no_tools' and
              (words == [missing[len('quarn-pdf: '):]] or stand_in and words == [STAND_IN]), body)
    finally:
        studio.process.kill()
        studio.process.wait()
        studio.process.stdout.close()
        studio.process.stderr.close()
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(studio.tmpdir, ignore_errors=True)
    if failures:
        sys.exit(1)
    if stand_in:
        # Everything else passed; the words are the preview's own once it is built.
        print(f'skipped: the preview is only its stand-in here ({STAND_IN})')
        sys.exit(77)
    print('passed')


if __name__ == '__main__':
    main()
