#!/usr/bin/env python3
"""quarn-studio over loopback, as a browser's requests reach it but without a browser.

  security PROGRAM SOURCE_DIR   every request the server must refuse, each beside the same
                                request with the fault mended (which must succeed): the key in
                                its header only, the tickets of links, the folder's listing; the
                                headers of every answer, the refusal on the header before any
                                body, the body and header limits, the connections that idle
                                clients cannot take, Ctrl-C's end
  save PROGRAM SOURCE_DIR       the bytes a save writes, a file changed on disk, force, a new
                                file, a read-only file, a text Shift-JIS cannot hold
  burst PROGRAM SOURCE_DIR      200 inspections and previews from 4 clients, twice: every one
                                answered, no TeX process or temporary directory left, memory flat
  tex_killed PROGRAM SOURCE_DIR platex killed while a preview runs; the next preview prints
  handoff PROGRAM SOURCE_DIR    the browser opened on a file of the user's alone that leads to
                                the address: the key on no command line
  companions PROGRAM SOURCE_DIR the catalogue page as quarn-catalog makes it, under its own
                                policy; a sheet of the folder's tapes by quarn-sheet, and none
                                of a file outside the folder
  idle PROGRAM SOURCE_DIR       a keep-alive connection left idle past the server's time for a
                                header while platex waits started ahead: the server's close
                                reaches the client, and the next request is answered

Exit status 0 passed, 1 failed, 77 skipped (the preview or the model is only its stand-in, or
the TeX tools are missing and QUARN_REQUIRE_TYPESET is not set)."""
import base64
import http.client
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_server import Studio, STAND_IN  # noqa: E402

POLICY = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
          "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'")
ALWAYS = [('content-security-policy', POLICY), ('x-content-type-options', 'nosniff'),
          ('referrer-policy', 'no-referrer'), ('cache-control', 'no-store')]
BODY_LIMIT = 1024 * 1024
IMPORT_LIMIT = 64 * 1024 * 1024
HEADER_LIMIT = 16 * 1024
# The most connections at once, and the time a client has to send its request's header.
CONNECTIONS = 16
HEADER_SECONDS = 10
# How long a ticket opens its address.
TICKET_SECONDS = 10
TEX_PROGRAMS = ('platex', 'dvipdfmx', 'pdftoppm', 'quarn', 'kpsewhich', 'pdffonts', 'euptex', 'eptex')
# The model's stand-in says this of every file it opens.
MODEL_STAND_IN = "the editor's model is not built yet"

failures = []


def check(what, condition, detail=''):
    if condition:
        print(f'ok: {what}')
    else:
        print(f'FAILED: {what}' + (f': {detail}' if detail else ''))
        failures.append(what)


def finish():
    if failures:
        print(f'{len(failures)} failed')
        sys.exit(1)
    print('passed')
    sys.exit(0)


def skip(why):
    print(f'skipped: {why}')
    sys.exit(77)


def make_folder(source_dir):
    """The folder served and what lies around it: a file beside it, one outside it, and links
    that lead out of it and one that stays in."""
    top = pathlib.Path(tempfile.mkdtemp(prefix='studio-folder-'))
    served = top / 'served'
    outside = top / 'outside'
    (served / 'sub').mkdir(parents=True)
    outside.mkdir()
    tape = (pathlib.Path(source_dir) / 'examples' / 'TAPE.DAT').read_bytes()
    (served / 'TAPE.DAT').write_bytes(tape)
    (served / 'sub' / 'NEST.DAT').write_bytes(tape)
    (top / 'x.DAT').write_bytes(b'beside the folder\r\n')
    (top / 'x').write_bytes(b'beside the folder\r\n')
    (outside / 'SECRET.DAT').write_bytes(b'*T\r\nOutside Title\r\n*\r\n')
    (served / 'LINK.DAT').symlink_to(outside / 'SECRET.DAT')
    (served / 'DANGLING.DAT').symlink_to(outside / 'NOTHING.DAT')
    (served / 'out').symlink_to(outside)
    (served / 'INSIDE.DAT').symlink_to(served / 'TAPE.DAT')
    return top, served, tape


def headers_always(answers):
    """Every answer carries the headers that keep the page to itself."""
    for what, answer in answers:
        # The catalogue page runs under a policy of its own (the companions' test checks it).
        catalogue = answer.status == 200 and b'<title>Cassette catalogue</title>' in answer.body
        missing = [name for name, value in ALWAYS if answer.header(name) != value and
                   not (catalogue and name == 'content-security-policy')]
        check(f'the headers of every answer: {what} ({answer.status})', not missing, f'missing or wrong: {missing}')


def security(program, source_dir):
    top, served, tape = make_folder(source_dir)
    studio = Studio(program, str(served))
    answers = []

    def pair(what, bad, good, refused=403, accepted=200):
        """A refusal and its control: the same request with the fault mended."""
        answers.append((what, bad))
        answers.append((what + ', mended', good))
        check(f'{what}: refused with {refused}', bad.status == refused, f'got {bad.status} {bad.body[:200]!r}')
        check(f'{what}: mended, it succeeds ({accepted})', good.status == accepted,
              f'got {good.status} {good.body[:200]!r}')

    try:
        # The page's own files hold no secret: served without the key, which the page takes
        # from its address. Everything else needs the key in the page's header.
        for target in ('/', '/studio.js', '/studio.css', '/?key=' + '0' * len(studio.key)):
            answer = studio.get(target, key=None)
            answers.append((f'{target} without the key', answer))
            check(f'the page\'s file {target} is served without the key', answer.status == 200, answer.status)
        pair('no key', studio.get('/api/tapes', key=None), studio.get('/api/tapes'))
        pair('a wrong key', studio.get('/api/tapes', key='1' * len(studio.key)), studio.get('/api/tapes'))
        pair('a key one character short', studio.get('/api/tapes', key=studio.key[:-1]), studio.get('/api/tapes'))
        # A cookie is sent by the browser to every port of 127.0.0.1: it opens nothing.
        pair('the key in a cookie, no header',
             studio.get('/api/tapes', key=None, headers=[('Cookie', 'quarn_studio_key=' + studio.key)]),
             studio.get('/api/tapes', headers=[('Cookie', 'quarn_studio_key=' + studio.key)]))
        pair('the key as a query of the API, no header', studio.get('/api/tapes?key=' + studio.key, key=None),
             studio.get('/api/tapes?key=' + studio.key))
        pair('the key in a header of another name', studio.get('/api/tapes', key=None, headers=[('X-Key', studio.key)]),
             studio.get('/api/tapes', headers=[('X-Key', studio.key)]))
        pair('the key in the Authorization header',
             studio.get('/api/tapes', key=None, headers=[('Authorization', 'Bearer ' + studio.key)]),
             studio.get('/api/tapes'))
        pair('the key header twice, once wrong', studio.get('/api/tapes', headers=[('X-Quarn-Studio-Key', '1' * 64)]),
             studio.get('/api/tapes'), refused=400)
        pair('the catalogue without the key', studio.get('/catalog', key=None), studio.get('/catalog'))
        check('the catalogue without the key: a page that says where to go',
              answers[-2][1].header('content-type') == 'text/html; charset=utf-8' and b'#key=' in answers[-2][1].body,
              answers[-2][1].body[:200])
        # A link the page opens (the catalogue, the preview's PDF) holds a ticket for that one
        # address, which the page asks for with its key.
        def ticket(target, **options):
            return studio.post('/api/ticket', {'target': target}, **options)
        given = ticket('/catalog')
        answers.append(('a ticket', given))
        url = given.json().get('url', '') if given.status == 200 else ''
        check('a ticket for the catalogue', given.status == 200 and url.startswith('/catalog?ticket='), given.body[:200])
        pair('the catalogue with a made-up ticket', studio.get('/catalog?ticket=' + '0' * 32, key=None),
             studio.get(url, key=None))
        pair('the ticket of the catalogue for the tapes', studio.get('/api/tapes?ticket=' + url.split('=')[-1], key=None),
             studio.get(url, key=None))
        pair('a ticket asked for without the key', ticket('/catalog', key=None), ticket('/catalog'))
        pair('a ticket for an address that takes none', ticket('/api/tapes'), ticket('/api/preview.pdf?channel=a'),
             refused=400)
        pdf = ticket('/api/preview.pdf?channel=mine').json()['url']
        pair("the ticket of one page's PDF for another's",
             studio.get(pdf.replace('channel=mine', 'channel=other'), key=None), studio.get(pdf, key=None), accepted=404)
        check('no answer sets a cookie', all(answer.header('set-cookie') is None for _, answer in answers),
              [what for what, answer in answers if answer.header('set-cookie') is not None])
        # The listing shows only what the folder check lets open: a link out of the folder is
        # left out (named among the failures, nothing of its text shown), as /api/file refuses it.
        listing = studio.get('/api/tapes')
        answers.append(('the tapes', listing))
        names = [t['name'] for t in listing.json()['tapes']]
        check('the tapes listed: those of the folder, a link inside it too', names == ['INSIDE.DAT', 'TAPE.DAT'], names)
        check('a link out of the folder: among the failures, as a link out',
              [(f['name'], 'outside' in f['reason']) for f in listing.json()['failures']] == [('LINK.DAT', True)],
              listing.json()['failures'])
        check('the title of the file outside shown nowhere', b'Outside Title' not in listing.body, listing.body[:300])
        # The Host: no other name that reached the loopback address (DNS rebinding), no other port.
        pair('Host evil.example:PORT', studio.get('/api/tapes', host=f'evil.example:{studio.port}'),
             studio.get('/api/tapes'))
        pair('Host 127.0.0.1:OTHER', studio.get('/api/tapes', host=f'127.0.0.1:{studio.port + 1}'),
             studio.get('/api/tapes', host=f'localhost:{studio.port}'))
        pair('Host 127.0.0.1 without the port', studio.get('/api/tapes', host='127.0.0.1'), studio.get('/api/tapes'))
        pair('no Host', studio.get('/api/tapes', host=None), studio.get('/api/tapes'))
        pair('Host evil.example:PORT, even with the key in the address',
             studio.get('/', host=f'evil.example:{studio.port}', key=None),
             studio.get('/', key=None))
        # A POST: from the page's own origin, with a JSON body.
        inspect = {'text': '*T\nRoad Songs\n*\n', 'name': ''}
        pair('a POST from a foreign origin', studio.post('/api/inspect', inspect, origin=f'http://evil.example:{studio.port}'),
             studio.post('/api/inspect', inspect))
        pair('a POST with no Origin', studio.post('/api/inspect', inspect, origin=None), studio.post('/api/inspect', inspect))
        pair('a POST from Origin null', studio.post('/api/inspect', inspect, origin='null'),
             studio.post('/api/inspect', inspect))
        pair('a POST from the loopback address on another port',
             studio.post('/api/inspect', inspect, origin=f'http://127.0.0.1:{studio.port + 1}'),
             studio.post('/api/inspect', inspect))
        pair('a POST from https on the same address',
             studio.post('/api/inspect', inspect, origin=f'https://127.0.0.1:{studio.port}'),
             studio.post('/api/inspect', inspect))
        for kind in ('text/plain', 'application/x-www-form-urlencoded', 'multipart/form-data; boundary=x', None):
            pair(f'a POST of content type {kind}', studio.post('/api/inspect', inspect, content_type=kind),
                 studio.post('/api/inspect', inspect, content_type='application/json; charset=utf-8'))
        pair('a POST without the key', studio.post('/api/inspect', inspect, key=None),
             studio.post('/api/inspect', inspect))
        # File names: only the folder's files, by name relative to it.
        outside_bytes = (top / 'outside' / 'SECRET.DAT').read_bytes()
        beside_bytes = (top / 'x.DAT').read_bytes()
        bad_names = ['../x.DAT', '/etc/passwd', 'sub/../../x', 'sub/../../x.DAT', 'LINK.DAT', 'out/SECRET.DAT',
                     'DANGLING.DAT', '..\\x.DAT', 'C:x.DAT', 'C:/x.DAT', './../x.DAT', '', 'sub//NEST.DAT',
                     str(served / 'TAPE.DAT')]
        good_names = ['TAPE.DAT', 'INSIDE.DAT', 'sub/NEST.DAT']
        for name in bad_names:
            quoted = ''.join(c if c.isalnum() or c in '._-' else '%%%02X' % ord(c) for c in name)
            bad = studio.get('/api/file?name=' + quoted)
            answers.append((f'file {name}', bad))
            check(f'the file {name!r} is refused', bad.status == 403, f'{bad.status} {bad.body[:200]!r}')
            bad = studio.post('/api/save', {'name': name, 'text': 'written\n', 'version': '', 'force': True})
            answers.append((f'save {name}', bad))
            check(f'a save to {name!r} is refused', bad.status == 403, f'{bad.status} {bad.body[:200]!r}')
        for name in good_names:
            good = studio.get('/api/file?name=' + name)
            answers.append((f'file {name}', good))
            check(f'the file {name!r}, the control, is served', good.status == 200, f'{good.status} {good.body[:200]!r}')
        check('nothing outside the folder written', (top / 'outside' / 'SECRET.DAT').read_bytes() == outside_bytes and
              (top / 'x.DAT').read_bytes() == beside_bytes and not (top / 'outside' / 'NOTHING.DAT').exists())
        good = studio.post('/api/save', {'name': 'NEW.DAT', 'text': 'written\n', 'version': ''})
        answers.append(('save NEW.DAT', good))
        check('a save to a new name in the folder, the control, is written', good.status == 200 and
              (served / 'NEW.DAT').exists(), f'{good.status} {good.body[:200]!r}')
        pair('a file that is no data file', studio.get('/api/file?name=x.txt'), studio.get('/api/file?name=TAPE.DAT'))
        # Body and header limits.
        def sized(size, text_key='text'):
            # A JSON body of exactly `size` bytes.
            frame = len(('{"%s": "", "name": ""}' % text_key).encode())
            return ('{"%s": "%s", "name": ""}' % (text_key, 'a' * (size - frame))).encode()
        pair('a body one byte over 1 MiB', studio.post('/api/inspect', sized(BODY_LIMIT + 1)),
             studio.post('/api/inspect', sized(BODY_LIMIT)), refused=413)
        big = sized(BODY_LIMIT + 1)
        answer = studio.post('/api/import', big)
        answers.append(('an import one byte over 1 MiB', answer))
        check('an import body over 1 MiB is read (its limit is 64 MiB)', answer.status != 413, answer.status)
        pair('an import body one byte over 64 MiB', studio.post('/api/import', sized(IMPORT_LIMIT + 1)),
             studio.post('/api/import', sized(IMPORT_LIMIT)), refused=413, accepted=400)
        pair('a header over 16 KiB', studio.get('/api/tapes', headers=[('X-Padding', 'p' * (HEADER_LIMIT + 1))]),
             studio.get('/api/tapes', headers=[('X-Padding', 'p' * (HEADER_LIMIT - 2048))]), refused=431)
        # Methods and routes.
        pair('PUT', studio.request('PUT', '/api/tapes'), studio.get('/api/tapes'), refused=405)
        pair('an unknown route', studio.get('/api/nothing'), studio.get('/api/new'), refused=404)
        answers.append(('a malformed body', studio.post('/api/inspect', b'{"text": ')))
        check('a body that is no JSON object is refused', answers[-1][1].status == 400, answers[-1][1].status)
        # A ticket lives a few seconds: after them, its link opens nothing.
        url = ticket('/catalog').json()['url']
        time.sleep(TICKET_SECONDS + 1)
        pair('a ticket after its seconds', studio.get(url, key=None), studio.get(ticket('/catalog').json()['url'], key=None))
        # The header decides: a request that its header refuses is answered before a byte of its
        # body is read (the body is dropped, never kept).
        def head(method, target, host=True, key=True, origin=True, content_type='application/json', length=60_000_000):
            lines = [f'{method} {target} HTTP/1.1', f'Host: {studio.host if host is True else host}']
            if key is not None:
                lines.append(f'X-Quarn-Studio-Key: {studio.key if key is True else key}')
            if origin is not None:
                lines.append(f'Origin: {studio.origin if origin is True else origin}')
            lines += [f'Content-Type: {content_type}', f'Content-Length: {length}']
            return ('\r\n'.join(lines) + '\r\n\r\n').encode()

        def status_of(reply):
            return int(reply.split(b' ', 2)[1]) if reply.startswith(b'HTTP/1.1 ') else None

        for what, sent in [('a wrong Host', head('POST', '/api/import', host=f'evil.example:{studio.port}')),
                           ('no key', head('POST', '/api/import', key=None)),
                           ('a wrong key', head('POST', '/api/import', key='2' * 64)),
                           ('a foreign Origin', head('POST', '/api/import', origin='http://evil.example')),
                           ('a body that is no JSON', head('POST', '/api/import', content_type='text/plain')),
                           ('a PUT', head('PUT', '/api/import'))]:
            client = socket.create_connection(('127.0.0.1', studio.port))
            # Longer than the header's deadline, shorter than the body's: an answer only once
            # the body has been waited for comes too late.
            client.settimeout(HEADER_SECONDS * 3)
            client.sendall(sent)
            try:
                reply = client.recv(4096)
            except socket.timeout:
                reply = b''
            client.close()
            check(f'{what}: refused on its header alone, its 60 MB body not sent',
                  status_of(reply) in (403, 405), reply[:80])
        client = socket.create_connection(('127.0.0.1', studio.port))
        client.settimeout(2)
        client.sendall(head('POST', '/api/import', length=2))
        try:
            early = client.recv(4096)
        except socket.timeout:
            early = None
        client.settimeout(30)
        client.sendall(b'{}')
        reply = client.recv(4096)
        client.close()
        check('the control: a request its header lets in waits for its body, then is answered',
              early is None and status_of(reply) == 400, (early, reply[:80]))
        before = studio.peak_kib()

        def big_body(target):
            client = socket.create_connection(('127.0.0.1', studio.port))
            client.settimeout(60)
            try:
                client.sendall(head('POST', target, host=f'evil.example:{studio.port}'))
                chunk = b'a' * (1024 * 1024)
                for _ in range(60):
                    client.sendall(chunk)
                client.recv(4096)
            except OSError:
                pass  # cut off once the answer is sent: what a refused client may see
            client.close()
        senders = [threading.Thread(target=big_body, args=('/api/import',)) for _ in range(16)]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
        after = studio.peak_kib()
        print(f'peak resident: {before} KiB before, {after} KiB after 16 bodies of 60 MB with a wrong Host')
        check('16 bodies of 60 MB with a wrong Host: never kept (the peak grows by under 64 MiB)',
              after - before < 64 * 1024, (before, after))
        # Connections that send nothing, or a header that never ends, do not keep the page out:
        # the one that has waited longest makes room for a new one.
        idle = []
        for number in range(40):
            connection = socket.create_connection(('127.0.0.1', studio.port))
            if number % 2:
                connection.sendall(f'GET / HTTP/1.1\r\nHost: {studio.host}\r\nX-Slow: '.encode())
            idle.append(connection)
        time.sleep(0.5)
        loaded = [(target, studio.get(target).status) for target in ('/', '/studio.js', '/studio.css', '/api/tapes')]
        check('40 connections that send nothing or half a header: the page still loads',
              all(status == 200 for _, status in loaded), loaded)
        for connection in idle:
            connection.close()
        # Only requests that were let in hold a connection against a new one: 16 with the key,
        # their bodies not yet sent, and one more is told to come back.
        held = []
        for _ in range(CONNECTIONS):
            connection = socket.create_connection(('127.0.0.1', studio.port))
            connection.sendall(head('POST', '/api/import', length=100))
            held.append(connection)
        time.sleep(0.5)
        bad = studio.get('/api/tapes')
        for connection in held:
            connection.close()
        time.sleep(0.5)
        pair('one connection more than 16 requests let in and busy', bad, studio.get('/api/tapes'), refused=503)
        slow = socket.create_connection(('127.0.0.1', studio.port))
        started = time.monotonic()
        ended = None
        slow.settimeout(1)
        request = f'GET /api/tapes HTTP/1.1\r\nHost: {studio.host}\r\nX-Slow: '.encode()
        try:
            slow.sendall(request)
            while time.monotonic() - started < HEADER_SECONDS + 5:
                try:
                    if slow.recv(4096) == b'':
                        ended = time.monotonic() - started
                        break
                except socket.timeout:
                    slow.sendall(b'x')
        except (ConnectionResetError, BrokenPipeError):
            ended = time.monotonic() - started
        slow.close()
        check(f'a client that sends its header a byte a second is dropped after {HEADER_SECONDS} s',
              ended is not None and HEADER_SECONDS - 1 <= ended <= HEADER_SECONDS + 2, ended)
        headers_always(answers)
    finally:
        status = studio.stop()
    check('Ctrl-C ends it with status 130', status == 130, status)
    check('Ctrl-C leaves no temporary directory', not studio.left_in_tmpdir(), studio.left_in_tmpdir())
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def save(program, source_dir):
    top, served, tape = make_folder(source_dir)
    # A UTF-8 text, which the editor opens as the companions read it and saves as Shift-JIS; and
    # a file whose bytes are not Shift-JIS (0x81 0x20: a lead byte without its trail byte), which
    # it opens read-only.
    utf8 = '*T\n夏の歌 & ``Hits\'\'\n*\n'.encode('utf-8')
    (served / 'UTF8.DAT').write_bytes(utf8)
    broken = b'*T\r\nab\x81 c\r\n*\r\n'
    (served / 'BROKEN.DAT').write_bytes(broken)
    studio = Studio(program, str(served))
    try:
        opened = studio.get('/api/file?name=TAPE.DAT').json()
        if opened['read_only'] and opened['reason'] == MODEL_STAND_IN:
            skip('the model is only its stand-in here')
        check('TAPE.DAT opens for editing', not opened['read_only'], opened['reason'])
        text = opened['text']
        check('its text has the title line', '\nRoad Songs\n' in text, text[:200])
        edited = text.replace('\nRoad Songs\n', '\n夏の歌\n', 1)
        answer = studio.post('/api/save', {'name': 'TAPE.DAT', 'text': edited, 'version': opened['version']})
        check('the save is done', answer.status == 200, f'{answer.status} {answer.body[:300]!r}')
        # The file's bytes with only the title line changed, in Shift-JIS (夏 89C4, の 82CC,
        # 歌 89CC in JIS X 0208's Shift-JIS form), every line still ending in CR LF.
        want = tape.replace(b'\r\nRoad Songs\r\n', b'\r\n\x89\xc4\x82\xcc\x89\xcc\r\n', 1)
        check('the bytes on disk: Shift-JIS, CR LF, the other lines as they were',
              (served / 'TAPE.DAT').read_bytes() == want, (served / 'TAPE.DAT').read_bytes()[:120])
        version = answer.json().get('version') if answer.status == 200 else ''
        # Another editor changes the file: the page's next save is a conflict.
        other = want + b'% changed elsewhere\r\n'
        time.sleep(0.01)
        (served / 'TAPE.DAT').write_bytes(other)
        answer = studio.post('/api/save', {'name': 'TAPE.DAT', 'text': text, 'version': version})
        check('a file changed on disk since: 409, a conflict', answer.status == 409 and answer.json().get('conflict') is True,
              f'{answer.status} {answer.body[:300]!r}')
        check('the file changed on disk is left as it is', (served / 'TAPE.DAT').read_bytes() == other)
        reopened = studio.get('/api/file?name=TAPE.DAT').json()
        answer = studio.post('/api/save', {'name': 'TAPE.DAT', 'text': reopened['text'], 'version': reopened['version']})
        check('the control: the same save with the version on disk is done', answer.status == 200,
              f'{answer.status} {answer.body[:300]!r}')
        (served / 'TAPE.DAT').write_bytes(other + b'% and again\r\n')
        answer = studio.post('/api/save', {'name': 'TAPE.DAT', 'text': text, 'version': version, 'force': True})
        check('force writes over a changed file', answer.status == 200 and (served / 'TAPE.DAT').read_bytes() == tape,
              f'{answer.status} {answer.body[:300]!r}')
        # A new file: version "" means it must not exist yet.
        answer = studio.post('/api/save', {'name': 'NEW.DAT', 'text': '*T\n夏の歌\n*\n', 'version': ''})
        check('a new file is written', answer.status == 200 and
              (served / 'NEW.DAT').read_bytes() == b'*T\r\n\x89\xc4\x82\xcc\x89\xcc\r\n*\r\n',
              f'{answer.status} {(served / "NEW.DAT").read_bytes() if (served / "NEW.DAT").exists() else None!r}')
        answer = studio.post('/api/save', {'name': 'NEW.DAT', 'text': '*T\nx\n*\n', 'version': ''})
        check('a "new" file that exists already: 409', answer.status == 409, answer.status)
        # A UTF-8 text opens for editing, saying that it is saved as Shift-JIS, and is saved so:
        # 夏 89C4, の 82CC, 歌 89CC, & as \& (iconv -t CP932, the conversion's escape), CR LF.
        opened = studio.get('/api/file?name=UTF8.DAT').json()
        check('a UTF-8 text opens for editing, with what saving does', not opened['read_only'] and
              'Shift-JIS' in opened['reason'] and opened['text'] == utf8.decode('utf-8'), opened)
        answer = studio.post('/api/save', {'name': 'UTF8.DAT', 'text': opened['text'], 'version': opened['version']})
        check('... saved as Shift-JIS', answer.status == 200 and (served / 'UTF8.DAT').read_bytes() ==
              b"*T\r\n\x89\xc4\x82\xcc\x89\xcc \\& ``Hits''\r\n*\r\n",
              f'{answer.status} {answer.body[:300]!r} {(served / "UTF8.DAT").read_bytes()!r}')
        # A read-only file is not saved, even with force.
        opened = studio.get('/api/file?name=BROKEN.DAT').json()
        check('a file that is not Shift-JIS opens read-only', opened['read_only'], opened)
        answer = studio.post('/api/save', {'name': 'BROKEN.DAT', 'text': opened['text'], 'version': opened['version'],
                                           'force': True})
        check('a read-only file is refused: 403', answer.status == 403 and (served / 'BROKEN.DAT').read_bytes() == broken,
              f'{answer.status} {answer.body[:300]!r}')
        # A text with a character Shift-JIS has not: 422 with where it is, the file untouched.
        opened = studio.get('/api/file?name=TAPE.DAT').json()
        before = (served / 'TAPE.DAT').read_bytes()
        answer = studio.post('/api/save', {'name': 'TAPE.DAT', 'text': opened['text'].replace('Road Songs', 'Road \U0001F3B5'),
                                           'version': opened['version']})
        body = answer.json()
        check('a text Shift-JIS cannot hold: 422 with the line', answer.status == 422 and
              any(error.get('line') == 5 for error in body.get('errors', [])), f'{answer.status} {body}')
        check('a text Shift-JIS cannot hold leaves the file as it was', (served / 'TAPE.DAT').read_bytes() == before)
    finally:
        studio.stop()
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def preview_or_skip(studio, text):
    """The first preview; skips where the preview cannot typeset here."""
    answer = studio.post('/api/preview', {'text': text, 'name': 'TAPE.DAT', 'channel': 'first', 'seq': 1})
    body = answer.json()
    if body.get('state') == 'no_tools':
        said = ' '.join(message.get('text', '') for message in body.get('messages', []))
        if STAND_IN in said or not os.environ.get('QUARN_REQUIRE_TYPESET'):
            skip(f'no preview here: {said}')
        check('the TeX tools are there (QUARN_REQUIRE_TYPESET is set)', False, said)
        finish()
    return body


def tex_descendants(studio):
    return [(pid, name, state) for pid, name, state in studio.descendants() if name in TEX_PROGRAMS]


def environment_holds(tmpdir):
    """The processes whose environment names `tmpdir` as TMPDIR: the server's and any it left."""
    found = []
    needle = f'TMPDIR={tmpdir}'.encode()
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/environ', 'rb') as environ:
                if needle in environ.read().split(b'\0'):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def burst(program, source_dir):
    top, served, tape = make_folder(source_dir)
    studio = Studio(program, str(served))
    try:
        text = studio.get('/api/file?name=TAPE.DAT').json()['text']
        first = preview_or_skip(studio, text)
        check('a preview typesets the tape', first.get('state') == 'done', first)
        answer = studio.get('/api/preview.pdf?channel=first')
        check("the preview's PDF", answer.status == 200 and answer.header('content-type') == 'application/pdf' and
              answer.body.startswith(b'%PDF-'), f'{answer.status} {answer.body[:60]!r}')
        answer = studio.get('/api/preview.pdf?channel=never')
        check('no PDF for a page that had no preview', answer.status == 404, answer.status)
        outcomes = {}
        lock = threading.Lock()

        def client(number, count):
            for i in range(count):
                edited = text.replace('Road Songs', f'Road Songs {number}-{i}', 1)
                body = {'text': edited, 'name': 'TAPE.DAT'}
                if i % 2:
                    body.update({'channel': f'client-{number}', 'seq': i})
                    target = '/api/preview'
                else:
                    target = '/api/inspect'
                try:
                    answer = studio.post(target, body)
                    kind = answer.status
                    if answer.status == 200:
                        parsed = answer.json()
                        if target == '/api/preview':
                            kind = (200, parsed.get('state'))
                except Exception as fault:  # noqa: BLE001 - a dropped connection is what we count
                    kind = f'no answer: {fault!r}'
                with lock:
                    outcomes[kind] = outcomes.get(kind, 0) + 1

        def one_burst():
            outcomes.clear()
            threads = [threading.Thread(target=client, args=(n, 50)) for n in range(4)]
            started = time.monotonic()
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            return time.monotonic() - started

        seconds = one_burst()
        print(f'burst 1: {seconds:.1f} s, {outcomes}')
        clean = all(kind in (200, 503) or (isinstance(kind, tuple) and kind[1] in ('done', 'stale'))
                    for kind in outcomes)
        check('burst 1: every request answered (200, or 503 refused)', clean and sum(outcomes.values()) == 200, outcomes)
        check('burst 1: the last preview of each client done', outcomes.get((200, 'done'), 0) >= 4, outcomes)
        time.sleep(0.5)
        left = tex_descendants(studio)
        # A platex started ahead waits for its next text; nothing runs.
        running = [p for p in left if p[1] != 'platex' or p[2] not in ('S',)]
        check('after burst 1: no TeX run left running', not running, left)
        check('after burst 1: at most the platex runs started ahead', len(left) <= 3, left)
        rss1 = studio.resident_kib()
        seconds = one_burst()
        print(f'burst 2: {seconds:.1f} s, {outcomes}')
        clean = all(kind in (200, 503) or (isinstance(kind, tuple) and kind[1] in ('done', 'stale'))
                    for kind in outcomes)
        check('burst 2: every request answered', clean and sum(outcomes.values()) == 200, outcomes)
        time.sleep(0.5)
        rss2 = studio.resident_kib()
        print(f'resident: {rss1} KiB after burst 1, {rss2} KiB after burst 2')
        check('memory flat: burst 2 leaves at most 16 MiB more than burst 1', rss2 <= rss1 + 16 * 1024, (rss1, rss2))
    finally:
        status = studio.stop()
    check('Ctrl-C ends it with status 130', status == 130, status)
    time.sleep(0.2)
    check('no process of the server left', not environment_holds(studio.tmpdir), environment_holds(studio.tmpdir))
    check('no temporary directory left', not studio.left_in_tmpdir(), studio.left_in_tmpdir())
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def tex_killed(program, source_dir):
    top, served, tape = make_folder(source_dir)
    studio = Studio(program, str(served))
    try:
        text = studio.get('/api/file?name=TAPE.DAT').json()['text']
        preview_or_skip(studio, text)
        killed = []
        for attempt in range(10):
            result = {}

            def run():
                result['answer'] = studio.post('/api/preview', {'text': text.replace('Road Songs', f'Killed {attempt}'),
                                                                'name': 'TAPE.DAT', 'channel': 'killed', 'seq': attempt})
            thread = threading.Thread(target=run)
            thread.start()
            deadline = time.monotonic() + 10
            while thread.is_alive() and time.monotonic() < deadline and not killed:
                for pid, name, state in tex_descendants(studio):
                    if name == 'platex' and state in ('R', 'D') or name in ('dvipdfmx', 'pdftoppm'):
                        try:
                            os.kill(pid, signal.SIGKILL)
                            killed.append((pid, name))
                        except ProcessLookupError:
                            pass
                time.sleep(0.002)
            thread.join()
            if killed:
                answer = result['answer']
                check(f'the preview whose {killed[0][1]} was killed is answered', answer.status == 200 and
                      answer.json().get('state') in ('failed', 'stale', 'done'), f'{answer.status} {answer.body[:300]!r}')
                break
        check('a TeX run was caught running and killed', bool(killed))
        answer = studio.post('/api/preview', {'text': text, 'name': 'TAPE.DAT', 'channel': 'killed', 'seq': 100})
        body = answer.json()
        check('the next preview prints', answer.status == 200 and body.get('state') == 'done' and body.get('image'),
              f'{answer.status} {body.get("state")} {body.get("messages")}')
        if body.get('image'):
            image = body['image']
            grey = base64.b64decode(image['grey'])
            check('its picture is whole', len(grey) == image['width'] * image['height'] and len(set(grey)) > 1)
    finally:
        studio.stop()
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def companions(program, source_dir):
    top, served, tape = make_folder(source_dir)
    studio = Studio(program, str(served))
    try:
        answer = studio.get('/catalog')
        page = answer.body.decode('utf-8', 'replace')
        check('the catalogue page', answer.status == 200 and answer.header('content-type') == 'text/html; charset=utf-8'
              and '<td' in page and 'Road Songs' in page, f'{answer.status} {page[:300]!r}')
        policy = answer.header('content-security-policy') or ''
        # The page's own policy, which lets its inline style and script run by their hashes
        # and nothing else, with the framing refused as on every answer.
        marker = 'http-equiv="Content-Security-Policy" content="'
        own = page[page.index(marker) + len(marker):].split('"', 1)[0] if marker in page else None
        check('the catalogue page under its own policy, framing refused', own is not None and
              policy == own + "; frame-ancestors 'none'" and "script-src 'sha256-" in policy, policy)
        answers = [('catalog', answer)]
        answer = studio.get('/catalog', key=None)
        check('the catalogue without the key: refused', answer.status == 403, answer.status)
        check("the catalogue: no tape's text from outside the folder", 'Outside Title' not in page, page[:300])
        given = studio.post('/api/ticket', {'target': '/catalog'})
        answer = studio.get(given.json()['url'], key=None) if given.status == 200 else given
        check('the catalogue by a ticket, as the page opens it', answer.status == 200 and 'Road Songs' in
              answer.body.decode('utf-8', 'replace'), f'{answer.status} {answer.body[:200]!r}')
        bad = studio.post('/api/sheet', {'names': ['TAPE.DAT', '../x.DAT']})
        check('a sheet of a file outside the folder: refused', bad.status == 403, f'{bad.status} {bad.body[:200]!r}')
        # A template: a bundled one's name or a file of the folder, nothing else.
        shutil.copy(pathlib.Path(source_dir, 'templates', 'a4-6up.tpl'), served / 'mine.tpl')
        (top / 'outside' / 'theirs.tpl').write_bytes((served / 'mine.tpl').read_bytes())
        (served / 'link.tpl').symlink_to(top / 'outside' / 'theirs.tpl')
        for template in ('/etc/passwd', str(top / 'outside' / 'theirs.tpl'), '../outside/theirs.tpl', 'link.tpl',
                         'a4-6up/../../outside/theirs.tpl', '..'):
            bad = studio.post('/api/sheet', {'names': ['TAPE.DAT'], 'template': template})
            answers.append((f'sheet on template {template}', bad))
            check(f'a sheet on the template {template!r}: refused', bad.status == 403, f'{bad.status} {bad.body[:200]!r}')
        for template in ('a4-6up', 'mine.tpl'):
            good = studio.post('/api/sheet', {'names': ['TAPE.DAT'], 'template': template})
            answers.append((f'sheet on template {template}', good))
            made = good.status == 200 or (good.status == 422 and not os.environ.get('QUARN_REQUIRE_TYPESET') and
                                          'not found' in str(good.json().get('messages')))
            check(f'the control: a sheet on the template {template!r} is made', made, f'{good.status} {good.body[:300]!r}')
        good = studio.post('/api/sheet', {'names': ['TAPE.DAT', 'sub/NEST.DAT'], 'copies': 1, 'no_numbers': True})
        answers.append(('sheet', good))
        if good.status == 200:
            check('a sheet: a PDF', good.header('content-type') == 'application/pdf' and good.body.startswith(b'%PDF-'))
            if shutil.which('pdftotext'):
                pdf = pathlib.Path(top, 'sheet.pdf')
                pdf.write_bytes(good.body)
                text = subprocess.run(['pdftotext', str(pdf), '-'], capture_output=True).stdout.decode('utf-8', 'replace')
                check('the sheet shows both tapes', text.count('Road Songs') >= 2, text[:300])
        else:
            body = good.json()
            check('no sheet only where the TeX tools are missing', good.status == 422 and
                  not os.environ.get('QUARN_REQUIRE_TYPESET') and 'not found' in str(body.get('messages')),
                  f'{good.status} {body}')
        headers_always([(what, a) for what, a in answers if what != 'catalog'])
    finally:
        status = studio.stop()
    check('no temporary directory left', not studio.left_in_tmpdir(), studio.left_in_tmpdir())
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def idle(program, source_dir):
    top, served, tape = make_folder(source_dir)
    studio = Studio(program, str(served))
    connection = None
    try:
        text = studio.get('/api/file?name=TAPE.DAT').json()['text']
        preview_or_skip(studio, text)
        # A browser's connection: kept alive from one request to the next.
        connection = http.client.HTTPConnection('127.0.0.1', studio.port, timeout=60)
        headers = {'Host': studio.host, 'X-Quarn-Studio-Key': studio.key, 'Origin': studio.origin,
                   'Content-Type': 'application/json'}
        body = {'text': text.replace('Road Songs', 'Before The Pause'), 'name': 'TAPE.DAT', 'channel': 'idle', 'seq': 1}
        connection.request('POST', '/api/preview', body=json.dumps(body).encode(), headers=headers)
        answer = connection.getresponse()
        state = json.loads(answer.read()).get('state')
        check('a preview on a kept-alive connection', answer.status == 200 and state == 'done', (answer.status, state))
        check('the connection is kept alive', not answer.will_close)
        # Its preview took the platex waiting and started the next, while this connection was open.
        time.sleep(0.5)
        waiting = [p for p in tex_descendants(studio) if p[1] == 'platex' and p[2] == 'S']
        check('a platex waits, started ahead', bool(waiting), tex_descendants(studio))
        sock = connection.sock
        sock.settimeout(1)
        started = time.monotonic()
        closed = None
        while time.monotonic() - started < HEADER_SECONDS + 10:
            try:
                if sock.recv(4096) == b'':
                    closed = time.monotonic() - started
                    break
            except socket.timeout:
                pass
            except ConnectionResetError:
                closed = time.monotonic() - started
                break
        check(f'the idle connection is closed by the server after {HEADER_SECONDS} s, and the client sees it',
              closed is not None and HEADER_SECONDS - 1 <= closed <= HEADER_SECONDS + 2, closed)
        connection.close()
        # The browser's next edit goes on a new connection, as it does once it sees the close.
        body = {'text': text.replace('Road Songs', 'After The Pause'), 'name': 'TAPE.DAT'}
        answer = studio.post('/api/inspect', body, timeout=30)
        check('the edit after the pause is answered', answer.status == 200, f'{answer.status} {answer.body[:200]!r}')
        answer = studio.post('/api/preview', dict(body, channel='idle', seq=2), timeout=60)
        check('... and its preview printed', answer.status == 200 and answer.json().get('state') == 'done',
              f'{answer.status} {answer.body[:200]!r}')
    finally:
        if connection is not None:
            connection.close()
        studio.stop()
    shutil.rmtree(top)
    shutil.rmtree(studio.tmpdir, ignore_errors=True)
    finish()


def handoff(program, source_dir):
    """The browser opened as a user's quarn-studio opens it: xdg-open (a stand-in on the PATH that
    notes what it was given) gets a file readable by the user alone that leads to the address,
    and no process's command line holds the key."""
    top, served, tape = make_folder(source_dir)
    bin_dir = top / 'bin'
    bin_dir.mkdir()
    log = top / 'xdg-open.log'
    opener = bin_dir / 'xdg-open'
    opener.write_text('#!/bin/sh\n'
                      'for a in "$@"; do printf \'argument %s\\n\' "$a"; done > "$LOG.part"\n'
                      'stat -c \'mode %a\' "$1" "$(dirname "$1")" >> "$LOG.part"\n'
                      'cat "$1" >> "$LOG.part"\n'
                      'mv "$LOG.part" "$LOG"\n'
                      'sleep 5\n')
    opener.chmod(0o755)
    tmpdir = tempfile.mkdtemp(prefix='studio-tmp-')
    env = dict(os.environ, PATH=f'{bin_dir}:{os.environ.get("PATH", "")}', LOG=str(log), TMPDIR=tmpdir)
    process = subprocess.Popen([program, '--port', '0', str(served)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        said = process.stderr.readline().decode('utf-8', 'replace').strip()
        key = said.rsplit('key=', 1)[-1]
        check('it prints the address with its key, for the user to paste', '/#key=' in said and len(key) == 64, said)
        deadline = time.monotonic() + 20
        while not log.exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        noted = log.read_text() if log.exists() else ''
        arguments = [line[len('argument '):] for line in noted.splitlines() if line.startswith('argument ')]
        check('xdg-open is given one file, not the address', len(arguments) == 1 and arguments[0].endswith('.html') and
              key not in arguments[0], noted[:300])
        check('the file is readable by the user alone, in a folder only the user may enter',
              noted.splitlines()[1:3] == ['mode 600', 'mode 700'], noted[:300])
        check('the file leads the browser to the address with the key',
              f'http-equiv="refresh" content="0;url=http://127.0.0.1:' in noted and f'/#key={key}"' in noted, noted[:600])
        holders = []
        for entry in os.listdir('/proc'):
            try:
                with open(f'/proc/{entry}/cmdline', 'rb') as cmdline:
                    if key.encode() in cmdline.read():
                        holders.append(entry)
            except OSError:
                continue
        check('no command line holds the key', key and not holders, holders)
    finally:
        process.send_signal(signal.SIGINT)
        process.wait(timeout=30)
        process.stderr.close()
    check('Ctrl-C removes the file', not os.listdir(tmpdir), os.listdir(tmpdir))
    shutil.rmtree(top)
    shutil.rmtree(tmpdir, ignore_errors=True)
    finish()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    command, program, source_dir = sys.argv[1:]
    {'security': security, 'save': save, 'burst': burst, 'tex_killed': tex_killed,
     'companions': companions, 'idle': idle, 'handoff': handoff}[command](program, source_dir)


if __name__ == '__main__':
    main()
