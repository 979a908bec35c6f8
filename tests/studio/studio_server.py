"""Starting quarn-studio for a test and speaking to it over loopback, without a browser: the
program started as a user starts it (--no-browser --port 0 on a folder, TMPDIR a fresh folder of
the test's), its address read from what it prints, and requests whose every header is the
test's own choice (http.client sends no Host or other header of its own here)."""
import http.client
import json
import os
import re
import signal
import subprocess
import tempfile
import time

ADDRESS = re.compile(r'^quarn-studio: serving (.*) at http://127\.0\.0\.1:(\d+)/#key=([0-9a-f]+)$')
# The header in which the page sends the key with every request.
KEY_HEADER = 'X-Quarn-Studio-Key'
# A preview's answer that says the preview is only the stand-in of an unbuilt engine.
STAND_IN = 'the preview is not built yet'


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers      # [(name lower-case, value)]
        self.body = body            # bytes

    def header(self, name):
        values = [value for key, value in self.headers if key == name.lower()]
        return values[0] if values else None

    def json(self):
        return json.loads(self.body.decode('utf-8'))


class Studio:
    """A running quarn-studio on `folder`; stop() ends it with Ctrl-C's signal."""

    def __init__(self, program, folder, extra_arguments=(), environment=None, command=()):
        self.tmpdir = tempfile.mkdtemp(prefix='studio-tmp-')
        env = dict(os.environ)
        env['TMPDIR'] = self.tmpdir
        env['TMP'] = self.tmpdir
        env['TEMP'] = self.tmpdir
        # The memory checks read the server's resident memory. Under AddressSanitizer freed memory
        # waits in a quarantine of 256 MB before it is reused, which would read as growth; a small
        # one still catches a use after a recent free. Other builds ignore the variable.
        env['ASAN_OPTIONS'] = ':'.join(filter(None, [os.environ.get('ASAN_OPTIONS'), 'quarantine_size_mb=8']))
        env.update(environment or {})
        # `command`: what runs the program (Wine, for a Windows build).
        self.process = subprocess.Popen([*command, program, '--no-browser', '--port', '0', *extra_arguments, folder],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env)
        self.said = []
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            line = self.process.stderr.readline().decode('utf-8', 'replace').rstrip('\r\n')
            if not line:
                if self.process.poll() is not None:
                    break
                continue
            self.said.append(line)
            match = ADDRESS.match(line)
            if match:
                self.port = int(match.group(2))
                self.key = match.group(3)
                self.host = f'127.0.0.1:{self.port}'
                self.origin = f'http://{self.host}'
                return
        raise RuntimeError(f'quarn-studio printed no address: {self.said}')

    def request(self, method, target, body=None, host=True, key=True, origin=True, content_type=True,
                headers=(), timeout=120):
        """One request on a connection of its own. host/key/origin/content_type: True for the
        right one (origin and content type only on a POST), a string for that one, None for none."""
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=timeout)
        try:
            connection.putrequest(method, target, skip_host=True, skip_accept_encoding=True)
            if host is not None:
                connection.putheader('Host', self.host if host is True else host)
            if key is not None:
                connection.putheader(KEY_HEADER, self.key if key is True else key)
            if method == 'POST':
                if origin is not None:
                    connection.putheader('Origin', self.origin if origin is True else origin)
                if content_type is not None:
                    connection.putheader('Content-Type', 'application/json' if content_type is True else content_type)
            for name, value in headers:
                connection.putheader(name, value)
            data = b''
            if body is not None:
                data = body if isinstance(body, bytes) else json.dumps(body).encode('utf-8')
            if method == 'POST' or data:
                connection.putheader('Content-Length', str(len(data)))
            connection.endheaders(data if data else None)
            response = connection.getresponse()
            answer = Answer(response.status, [(k.lower(), v) for k, v in response.getheaders()], response.read())
            return answer
        finally:
            connection.close()

    def get(self, target, **options):
        return self.request('GET', target, **options)

    def post(self, target, body, **options):
        return self.request('POST', target, body=body, **options)

    def descendants(self):
        """The processes started by the server, at any depth: [(pid, name, state)]."""
        parents = {}
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open(f'/proc/{entry}/stat', encoding='utf-8', errors='replace') as stat:
                    text = stat.read()
            except OSError:
                continue
            name = text[text.index('(') + 1:text.rindex(')')]
            fields = text[text.rindex(')') + 2:].split()
            parents[int(entry)] = (int(fields[1]), name, fields[0])
        found = []
        frontier = [self.process.pid]
        while frontier:
            parent = frontier.pop()
            for pid, (ppid, name, state) in parents.items():
                if ppid == parent:
                    found.append((pid, name, state))
                    frontier.append(pid)
        return found

    def resident_kib(self):
        with open(f'/proc/{self.process.pid}/status', encoding='utf-8') as status:
            for line in status:
                if line.startswith('VmRSS:'):
                    return int(line.split()[1])
        return 0

    def peak_kib(self):
        """The most memory the server has held resident so far."""
        with open(f'/proc/{self.process.pid}/status', encoding='utf-8') as status:
            for line in status:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
        return 0

    def stop(self):
        """Ctrl-C's signal; the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode

    def left_in_tmpdir(self):
        return sorted(os.listdir(self.tmpdir))
