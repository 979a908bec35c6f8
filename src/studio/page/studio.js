// quarn-studio's page: the folder's tapes, one tape as a form and as its data file's text, and
// the real print beside them. The text is the truth: a form change asks the server to edit the
// text and takes the text it returns; a change of the text is read back into the form by the
// server. Findings and times come from the server's reading of each text at once; the print
// follows after a short pause in the typing, only the newest drawn.
(function () {
  'use strict';

  var $ = function (id) { return document.getElementById(id); };
  var text = $('text'), gutter = $('gutter'), notes = $('notes'), canvas = $('preview');
  // The pause in the typing after which the text is typeset: a key typed sooner replaces it.
  var PREVIEW_PAUSE_MS = 30;

  // The page's own name for the server's preview runs: a newer text for it stops an older run.
  var channel = (function () {
    var bytes = new Uint8Array(8);
    crypto.getRandomValues(bytes);
    return Array.prototype.map.call(bytes, function (b) { return (b + 0x100).toString(16).slice(1); }).join('');
  })();

  var tape = null;          // {name, version, readOnly, reason, saved}: the tape open, or null
  var generation = 0;       // counts the texts the editor has held: a preview's seq, an inspection's age
  var inspection = null;    // the server's reading of the text of `inspectedGeneration`
  var inspectedGeneration = -1;
  var previewMessages = [];  // the last preview's messages: {line, error, text}
  var saveErrors = [];       // what could not be written in Shift-JIS at the last save
  var latestSent = -1;     // the seq of the newest preview asked for

  // ---- the server

  // The access key, from the address the page was opened at ("#key=", which the browser sends
  // in no request), kept in this tab's own storage so that a reload keeps it, and taken out of
  // the address bar and the history. It goes in a header of every request: the server sets no
  // cookie, so no page of another origin (another port of 127.0.0.1 too) can have the browser
  // send the key, nor read it.
  var KEY_STORE = 'quarn-studio-key';
  var key = (function () {
    var given = /^#key=([0-9a-f]+)$/.exec(location.hash);
    if (given) {
      try { sessionStorage.setItem(KEY_STORE, given[1]); } catch (e) { /* no storage: this load only */ }
      history.replaceState(null, '', location.pathname + location.search);
      return given[1];
    }
    try { return sessionStorage.getItem(KEY_STORE) || ''; } catch (e) { return ''; }
  })();
  // The address pasted over this page's own changes only its fragment: the page starts again
  // with the key it now holds.
  window.addEventListener('hashchange', function () { if (/^#key=/.test(location.hash)) location.reload(); });
  var NO_KEY = 'No access key: open the address that quarn-studio printed (the one with #key=).';
  if (!key) $('shown').textContent = NO_KEY;

  function api(method, path, body) {
    // Without the key every answer would be a refusal: none is asked for.
    if (!key) return Promise.resolve({ status: 403, json: { error: NO_KEY } });
    var init = { method: method, headers: { 'X-Quarn-Studio-Key': key } };
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    return fetch(path, init).then(function (response) {
      var type = response.headers.get('Content-Type') || '';
      if (type.indexOf('application/json') !== 0) {
        return response.blob().then(function (blob) { return { status: response.status, blob: blob, json: {} }; });
      }
      return response.json().then(function (json) { return { status: response.status, json: json }; });
    });
  }

  // A link that the browser opens itself (the catalogue, the preview's PDF) carries no header:
  // it opens with a ticket that the server gives for that address alone, good for seconds.
  function openWithTicket(event) {
    if (event.type === 'auxclick' && event.button !== 1) return;
    event.preventDefault();
    api('POST', '/api/ticket', { target: event.currentTarget.getAttribute('href') }).then(function (answer) {
      if (answer.status !== 200) { say(answer.json.error || 'The link could not be opened.', 'error'); return; }
      window.open(answer.json.url, '_blank', 'noopener');
    }).catch(failed('The link could not be opened'));
  }
  ['catalog', 'pdf'].forEach(function (id) {
    $(id).addEventListener('click', openWithTicket);
    $(id).addEventListener('auxclick', openWithTicket);
  });

  function say(message, kind) {
    var status = $('status');
    status.textContent = message;
    status.className = 'small ' + (kind || '');
  }

  function failed(what) {
    return function (error) { say(what + ': ' + (error && error.message ? error.message : error), 'error'); };
  }

  // ---- the tapes of the folder

  // Full-width and half-width forms alike, capitals as small letters, and letters without their
  // accents, as the catalogue's filter folds them.
  function fold(s) { return s.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase(); }

  var tapeRows = [];
  var selected = {};

  function cell(row, content, className) {
    var td = document.createElement('td');
    if (className) td.className = className;
    if (typeof content === 'string') td.textContent = content; else td.appendChild(content);
    row.appendChild(td);
    return td;
  }

  function loadTapes() {
    return api('GET', '/api/tapes').then(function (answer) {
      if (answer.status !== 200) { say(answer.json.error || 'The tapes could not be listed.', 'error'); return; }
      var list = answer.json;
      $('folder').textContent = list.folder || '';
      var body = $('tapes').tBodies[0];
      while (body.firstChild) body.removeChild(body.firstChild);
      tapeRows = [];
      (list.tapes || []).forEach(function (t) {
        var row = document.createElement('tr');
        row.dataset.name = t.name;
        if (tape && tape.name === t.name) row.className = 'open';
        var box = document.createElement('input');
        box.type = 'checkbox';
        box.checked = !!selected[t.name];
        box.setAttribute('aria-label', 'Select ' + t.name + ' for the sheet');
        box.addEventListener('change', function () { selected[t.name] = box.checked; });
        cell(row, box, 'pick');
        var open = document.createElement('button');
        open.type = 'button';
        open.className = 'open-tape';
        var title = document.createElement('span');
        title.className = 'title';
        title.textContent = t.title || '(no title)';
        var file = document.createElement('span');
        file.className = 'file';
        file.textContent = t.name + (t.read_only ? ' (read-only)' : '');
        var about = document.createElement('span');
        about.className = 'about';
        about.textContent = [t.date, t['case']].filter(function (x) { return x; }).join(' · ');
        // The side times and the tape's fit, in the catalogue's words.
        var times = document.createElement('span');
        times.className = 'times';
        (t.sides || []).forEach(function (s, i) {
          if (!s) return;
          var side = document.createElement('span');
          side.textContent = (i === 0 ? 'A ' : 'B ') + s;
          times.appendChild(side);
        });
        if (t.tape) {
          var fit = document.createElement('span');
          fit.className = 'fit';
          fit.textContent = t.tape;
          times.appendChild(fit);
        }
        open.appendChild(title);
        open.appendChild(about);
        open.appendChild(times);
        open.appendChild(file);
        open.addEventListener('click', function () { openTape(t.name); });
        cell(row, open, 'title-cell');
        body.appendChild(row);
        tapeRows.push({ row: row, text: fold([t.title, t.date, t['case'], t.name].concat(t.sides || []).join('\n')) });
      });
      var failures = $('failures');
      while (failures.firstChild) failures.removeChild(failures.firstChild);
      (list.failures || []).forEach(function (f) {
        var li = document.createElement('li');
        var open = document.createElement('button');
        open.type = 'button';
        open.className = 'link';
        open.textContent = f.name;
        open.addEventListener('click', function () { openTape(f.name); });
        li.appendChild(open);
        li.appendChild(document.createTextNode((f.line ? ':' + f.line : '') + ': ' + f.reason));
        failures.appendChild(li);
      });
      applyFilter();
    }).catch(failed('The tapes could not be listed'));
  }

  function applyFilter() {
    var words = fold($('filter').value).split(/\s+/).filter(function (w) { return w !== ''; });
    var count = 0;
    tapeRows.forEach(function (r) {
      var match = words.every(function (w) { return r.text.indexOf(w) >= 0; });
      r.row.hidden = !match;
      if (match) count++;
    });
    var total = tapeRows.length;
    $('shown').textContent = count === total ? total + (total === 1 ? ' tape' : ' tapes') : count + ' of ' + total + ' tapes';
    $('none').hidden = count !== 0 || total === 0;
  }
  $('filter').addEventListener('input', applyFilter);
  $('select-all').addEventListener('change', function () {
    var on = $('select-all').checked;
    tapeRows.forEach(function (r) {
      if (r.row.hidden) return;
      var box = r.row.querySelector('input[type=checkbox]');
      box.checked = on;
      selected[r.row.dataset.name] = on;
    });
  });

  // ---- opening a tape

  function isDirty() { return tape !== null && text.value !== tape.saved; }

  function mayLeave() {
    return !isDirty() || window.confirm((tape.name || 'The new tape') + ' has changes that are not saved. Leave them?');
  }

  function showTape(t, body, inspected) {
    tape = t;
    edits = [];  // the form's edits still waiting were the other tape's
    undoStep = null;
    $('editor').hidden = false;
    $('preview-pane').hidden = false;
    $('file-name').textContent = t.name || 'New tape (not saved yet)';
    $('read-only').hidden = !t.readOnly;
    $('read-only').textContent = t.readOnly ? 'Read-only: ' + t.reason : '';
    // A file that opens for editing with a reason is UTF-8 text: saved, it becomes Shift-JIS.
    $('converted').hidden = t.readOnly || !t.reason;
    $('converted').textContent = !t.readOnly && t.reason ? 'UTF-8: ' + t.reason + '.' : '';
    $('form-all').disabled = t.readOnly;
    text.readOnly = t.readOnly;
    $('save').disabled = t.readOnly;
    saveErrors = [];
    previewMessages = [];
    showPreviewMessages();
    say('');
    // Another tape's print is not this one's: the canvas waits, empty, for the first.
    canvas.width = 0;
    canvas.height = 0;
    delete canvas.dataset.seq;
    $('pdf').hidden = true;
    Array.prototype.forEach.call($('tapes').tBodies[0].rows, function (row) {
      row.className = row.dataset.name === t.name ? 'open' : '';
    });
    setText(body, 'loaded', inspected);
  }

  function openTape(name) {
    if (!mayLeave()) return;
    api('GET', '/api/file?name=' + encodeURIComponent(name)).then(function (answer) {
      if (answer.status !== 200) { say(name + ': ' + (answer.json.error || 'cannot be opened'), 'error'); return; }
      var f = answer.json;
      showTape({ name: f.name, version: f.version, readOnly: !!f.read_only, reason: f.reason || '', saved: f.text }, f.text);
      text.focus();
    }).catch(failed(name + ' could not be opened'));
  }

  $('new').addEventListener('click', function () {
    if (!mayLeave()) return;
    var body;
    api('GET', '/api/new').then(function (answer) {
      if (answer.status !== 200) throw new Error(answer.json.error || 'the server has none');
      body = answer.json.text;
      // The form is filled before the title is selected, so that what is typed replaces it.
      return api('POST', '/api/inspect', { text: body, name: '' });
    }).then(function (answer) {
      if (answer.status !== 200) throw new Error(answer.json.error || 'its text could not be read');
      // A new tape is unsaved from the start: its saved text is none.
      showTape({ name: '', version: '', readOnly: false, reason: '', saved: null }, body, answer.json);
      var first = document.querySelector('[data-field=title1]');
      first.focus();
      first.select();
    }).catch(failed('No new tape'));
  });

  // ---- the text, the truth

  // Takes `value` as the editor's text. `why`: 'typed' when the user changed the textarea itself,
  // 'edited' when it came back from a form edit with its inspection, 'loaded' for a file opened.
  function setText(value, why, inspected) {
    if (why !== 'typed' && text.value !== value) {
      // Keep the caret where it was, as near as the new text allows.
      var start = text.selectionStart, end = text.selectionEnd;
      text.value = value;
      if (document.activeElement === text) text.setSelectionRange(Math.min(start, value.length), Math.min(end, value.length));
    }
    generation++;
    text.dataset.generation = String(generation);
    // An undo step lasts while the text is the one it made: any other change ends it.
    if (undoStep && value !== undoStep.after) undoStep = null;
    showUndo();
    resizeText();
    if (why === 'loaded') formFresh = true;
    if (inspected) {
      drawInspection(inspected, generation);
    } else {
      requestInspection();
    }
    schedulePreview();
    showDirty();
  }

  text.addEventListener('input', function (event) {
    // The time of the key itself, on the page's clock, for whoever measures the page.
    text.dataset.inputAt = String(event.timeStamp);
    saveErrors = [];
    setText(text.value, 'typed');
  });

  function showDirty() {
    var dirty = isDirty();
    $('dirty').textContent = dirty ? 'unsaved changes' : 'saved';
    $('dirty').className = 'small ' + (dirty ? 'dirty' : 'clean');
    document.title = (dirty ? '• ' : '') + (tape && tape.name ? tape.name : 'New tape') + ' — quarn-studio';
  }

  window.addEventListener('beforeunload', function (event) {
    if (!isDirty()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // The inspection of each text, asked for at once: the server reads a text in a millisecond or
  // two, so waiting for one answer before the next question would only add a round trip. An
  // answer older than the one drawn is dropped.
  function requestInspection() {
    if (!tape) return;
    var asked = generation;
    api('POST', '/api/inspect', { text: text.value, name: tape.name }).then(function (answer) {
      if (answer.status !== 200) { say(answer.json.error || 'The text could not be read.', 'error'); return; }
      if (asked > inspectedGeneration && asked <= generation) drawInspection(answer.json, asked);
    }).catch(failed('The text could not be read'));
  }

  // ---- the form, redrawn from each inspection

  var SIZE_NAMES = ['tiny', 'scriptsize', 'footnotesize', 'small', 'normalsize', 'large', 'Large', 'LARGE', 'huge', 'Huge'];
  Array.prototype.forEach.call(document.querySelectorAll('select.size'), function (select) {
    SIZE_NAMES.forEach(function (name, digit) {
      var option = document.createElement('option');
      option.value = String(digit);
      option.textContent = digit + ' \\' + name;
      select.appendChild(option);
    });
  });

  // Sets a control's value unless the user is in it: their typing is on its way as an edit. A
  // tape just opened sets every control.
  var formFresh = false;
  function setControl(control, value) {
    if (!formFresh && document.activeElement === control && control.tagName !== 'SELECT') return;
    if (control.tagName === 'SELECT') {
      var known = Array.prototype.some.call(control.options, function (o) { return o.value === value; });
      if (!known) {
        var extra = document.createElement('option');
        extra.value = value;
        extra.textContent = value === '' ? '(not set)' : value;
        control.appendChild(extra);
      }
    }
    if (control.value !== value) control.value = value;
  }

  function drawInspection(found, forGeneration) {
    inspection = found;
    inspectedGeneration = forGeneration;
    var values = {};
    (found.fields || []).forEach(function (f) { values[f.id] = f.value; });
    Array.prototype.forEach.call(document.querySelectorAll('[data-field]'), function (control) {
      setControl(control, values[control.dataset.field] || '');
    });
    var tapeName = found.tape && found.tape.named ? 'C' + found.tape.minutes : '';
    setControl($('tape'), tapeName);
    drawSides(found);
    formFresh = false;
    drawSummary(found);
    drawFindings(found);
    drawNotes();
    var list = $('findings');
    list.dataset.generation = String(forGeneration);
    list.dataset.drawnAt = String(performance.now());
  }

  function drawSummary(found) {
    var summary = $('summary');
    while (summary.firstChild) summary.removeChild(summary.firstChild);
    var times = found.times || [];
    var over = times.some(function (t) { return t && t.fit === 'over'; });
    function part(words, isOver) {
      if (summary.firstChild) summary.appendChild(document.createTextNode(' · '));
      var span = document.createElement('span');
      span.textContent = words;
      if (isOver) span.className = 'over';
      summary.appendChild(span);
    }
    ['A', 'B'].forEach(function (side, i) {
      if (times[i] && times[i].text) part('Side ' + side + ' ' + times[i].text + (times[i].fit === 'over' ? ' (over)' : ''), times[i].fit === 'over');
    });
    if (found.tape && found.tape.text) part('Tape ' + found.tape.text, over);
    Array.prototype.forEach.call(document.querySelectorAll('fieldset.side'), function (set) {
      var t = times[Number(set.dataset.side)];
      var shown = set.querySelector('.side-time');
      shown.textContent = t && t.text ? '· ' + t.text + (t.fit && t.fit !== 'fits' && t.fit !== 'unknown' ? ' (' + t.fit + ')' : '') : '';
      shown.className = 'side-time' + (t && t.fit === 'over' ? ' over' : '');
    });
  }

  var focusAfter = null;  // {side, row, part}: the control to focus once the rows are redrawn

  function drawSides(found) {
    Array.prototype.forEach.call(document.querySelectorAll('fieldset.side'), function (set) {
      var side = Number(set.dataset.side);
      var rows = (found.sides || [])[side] || [];
      var body = set.querySelector('tbody');
      if (body.rows.length !== rows.length) {
        var focused = document.activeElement;
        var keep = focused && body.contains(focused) && focused.dataset.part ?
          { side: side, row: Number(focused.dataset.row), part: focused.dataset.part } : null;
        while (body.firstChild) body.removeChild(body.firstChild);
        rows.forEach(function (r, i) { body.appendChild(trackRow(side, i)); });
        var want = focusAfter && focusAfter.side === side ? focusAfter : keep;
        if (want) {
          var target = body.querySelector('[data-row="' + Math.min(want.row, rows.length - 1) + '"][data-part="' + want.part + '"]');
          if (target) target.focus();
        }
      }
      var number = 0;
      rows.forEach(function (r, i) {
        var row = body.rows[i];
        if (!r.unnumbered) number++;
        row.querySelector('.no').textContent = r.unnumbered ? '—' : number + '.';
        row.querySelector('.no').title = r.unnumbered ? 'left out of the numbering' : '';
        setControl(row.querySelector('[data-part=text]'), r.text);
        setControl(row.querySelector('[data-part=time]'), r.time);
        setControl(row.querySelector('[data-part=align]'), r.align);
        row.querySelector('[data-part=text]').className = 'track align-' + r.align;
        row.dataset.line = String(r.span ? r.span.line : 0);
      });
    });
    if (focusAfter) focusAfter = null;
  }

  function smallButton(label, title, action) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'small-button';
    b.textContent = label;
    b.title = title;
    b.setAttribute('aria-label', title);
    b.addEventListener('click', action);
    return b;
  }

  function trackRow(side, i) {
    var row = document.createElement('tr');
    cell(row, '', 'no');
    var textBox = document.createElement('input');
    textBox.dataset.part = 'text';
    textBox.dataset.row = String(i);
    textBox.setAttribute('aria-label', 'Side ' + 'AB'[side] + ' track ' + (i + 1));
    cell(row, textBox);
    var time = document.createElement('input');
    time.dataset.part = 'time';
    time.dataset.row = String(i);
    time.className = 'time';
    time.placeholder = 'm:ss';
    time.setAttribute('aria-label', 'Side ' + 'AB'[side] + ' track ' + (i + 1) + ' time');
    cell(row, time);
    var align = document.createElement('select');
    align.dataset.part = 'align';
    align.dataset.row = String(i);
    align.setAttribute('aria-label', 'Side ' + 'AB'[side] + ' track ' + (i + 1) + ' alignment');
    [['l', 'left'], ['c', 'centre'], ['r', 'right']].forEach(function (a) {
      var o = document.createElement('option');
      o.value = a[0];
      o.textContent = a[1];
      align.appendChild(o);
    });
    cell(row, align);
    var tools = document.createElement('span');
    tools.className = 'row-tools';
    tools.appendChild(smallButton('↑', 'Move up (Alt+↑)', function () { moveTrack(side, i, side, i - 1); }));
    tools.appendChild(smallButton('↓', 'Move down (Alt+↓)', function () { moveTrack(side, i, side, i + 1); }));
    tools.appendChild(smallButton(side === 0 ? '→B' : '→A', 'Move to side ' + (side === 0 ? 'B' : 'A'),
      function () { moveTrack(side, i, 1 - side, 0); }));
    tools.appendChild(smallButton('✕', 'Remove this track', function () {
      focusAfter = { side: side, row: Math.max(0, i - 1), part: 'text' };
      queueEdit({ kind: 'remove_track', side: side, row: i });
    }));
    cell(row, tools);
    [textBox, time, align].forEach(function (control) {
      control.addEventListener(control === align ? 'change' : 'input', function () {
        queueEdit({ kind: 'set_track', side: side, row: i, part: control.dataset.part, value: control.value });
      });
      control.addEventListener('keydown', function (event) {
        if (!event.altKey || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
        event.preventDefault();
        moveTrack(side, i, side, event.key === 'ArrowUp' ? i - 1 : i + 1, control.dataset.part);
      });
    });
    // A list of several lines pasted into a track is a list for the side.
    textBox.addEventListener('paste', function (event) { pasteList(event, side); });
    return row;
  }

  function moveTrack(side, row, toSide, to, part) {
    var rows = inspection && inspection.sides ? inspection.sides[toSide] || [] : [];
    if (to < 0 || (toSide === side && to >= rows.length)) return;
    focusAfter = { side: toSide, row: to, part: part || 'text' };
    queueEdit({ kind: 'move_track', side: side, row: row, to_side: toSide, to: to });
    // The row count stays when a track moves within its side: focus the moved row now.
    if (toSide === side) {
      var target = document.querySelector('fieldset.side[data-side="' + side + '"] [data-row="' + to + '"][data-part="' + (part || 'text') + '"]');
      if (target) target.focus();
      focusAfter = null;
    }
  }

  Array.prototype.forEach.call(document.querySelectorAll('[data-field]'), function (control) {
    control.addEventListener(control.tagName === 'SELECT' ? 'change' : 'input', function () {
      queueEdit({ kind: 'set_field', field: control.dataset.field, value: control.value });
    });
  });
  $('tape').addEventListener('change', function () { queueEdit({ kind: 'set_tape', value: $('tape').value.trim() }); });
  Array.prototype.forEach.call(document.querySelectorAll('fieldset.side'), function (set) {
    var side = Number(set.dataset.side);
    set.querySelector('.add').addEventListener('click', function () {
      var count = inspection && inspection.sides ? (inspection.sides[side] || []).length : 0;
      focusAfter = { side: side, row: count, part: 'text' };
      queueEdit({ kind: 'add_track', side: side, value: 'New track' });
    });
    var drop = set.querySelector('.drop');
    drop.addEventListener('paste', function (event) { pasteList(event, side); });
    // From the keyboard, or with a click, the zone asks for the files to read.
    var picker = document.createElement('input');
    picker.type = 'file';
    picker.multiple = true;
    picker.hidden = true;
    picker.addEventListener('change', function () { dropFiles(picker.files, side); picker.value = ''; });
    drop.appendChild(picker);
    drop.addEventListener('click', function (event) { if (event.target !== picker) picker.click(); });
    drop.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' || event.key === ' ') { event.preventDefault(); picker.click(); }
    });
    drop.addEventListener('dragover', function (event) { event.preventDefault(); drop.classList.add('over'); });
    drop.addEventListener('dragleave', function () { drop.classList.remove('over'); });
    drop.addEventListener('drop', function (event) {
      event.preventDefault();
      drop.classList.remove('over');
      dropFiles(event.dataTransfer.files, side);
    });
  });

  // The form's edits, one at a time, each on the text the last one returned. Typing in a field
  // sends its whole value, so an edit still waiting is replaced by a newer one for the same
  // control.
  var edits = [], editing = false;
  function sameTarget(a, b) {
    return a.kind === b.kind && (a.kind === 'set_field' ? a.field === b.field :
      a.kind === 'set_track' ? a.side === b.side && a.row === b.row && a.part === b.part : a.kind === 'set_tape');
  }
  function queueEdit(edit) {
    if (!tape || tape.readOnly) return;
    var last = edits[edits.length - 1];
    if (last && (last.kind === 'set_field' || last.kind === 'set_track' || last.kind === 'set_tape') && sameTarget(last, edit)) {
      edits[edits.length - 1] = edit;
    } else {
      edits.push(edit);
    }
    runEdits();
  }
  function runEdits() {
    if (editing || edits.length === 0) return;
    editing = true;
    var edit = edits.shift();
    var asked = generation;
    api('POST', '/api/edit', { text: text.value, name: tape.name, edit: edit }).then(function (answer) {
      editing = false;
      // Text typed meanwhile is newer than the edit's answer, and the text is the truth.
      if (asked !== generation) { runEdits(); return; }
      if (answer.status === 200) {
        setText(answer.json.text, 'edited', answer.json);
      } else {
        say(answer.json.error || 'That change cannot be made.', 'error');
        if (inspection) drawInspection(inspection, inspectedGeneration);
      }
      runEdits();
    }).catch(function (error) { editing = false; failed('The change was not made')(error); });
  }

  // ---- tracks brought in

  function pasteList(event, side) {
    var data = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    // One line pasted into a track is text for that track.
    if (event.target.tagName === 'INPUT' && data.indexOf('\n') < 0) return;
    event.preventDefault();
    if (data.trim() === '') return;
    importSources(side, [{ name: '(pasted)', data: base64OfText(data) }]);
  }

  function base64OfBytes(bytes) {
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function base64OfText(s) { return base64OfBytes(new TextEncoder().encode(s)); }

  function dropFiles(files, side) {
    if (!files || files.length === 0) return;
    var reads = Array.prototype.map.call(files, function (file) {
      return new Promise(function (resolve, reject) {
        var reader = new FileReader();
        reader.onload = function () { resolve({ name: file.name, data: base64OfBytes(new Uint8Array(reader.result)) }); };
        reader.onerror = function () { reject(reader.error); };
        reader.readAsArrayBuffer(file);
      });
    });
    Promise.all(reads).then(function (sources) { importSources(side, sources); }).catch(failed('The files could not be read'));
  }

  // Tracks brought onto a side that has tracks never replace them unasked: the choice is the
  // user's, each time, and either is one step that Undo takes back.
  function importSources(side, sources) {
    if (!tape || tape.readOnly) return;
    var count = inspection && inspection.sides ? (inspection.sides[side] || []).length : 0;
    if (count === 0) { runImport(side, sources, false); return; }
    var names = sources.map(function (s) { return s.name; }).join(', ');
    var dialog = $('import-choice');
    $('import-question').textContent = 'Side ' + 'AB'[side] + ' has ' + count + (count === 1 ? ' track' : ' tracks') +
      '. Replace ' + (count === 1 ? 'it' : 'them') + ' with the tracks of ' + names + ', or add these after ' +
      (count === 1 ? 'it' : 'them') + '?';
    $('import-replace').textContent = 'Replace the ' + (count === 1 ? 'track' : count + ' tracks');
    $('import-append').textContent = 'Add after ' + (count === 1 ? 'it' : 'them');
    var back = document.activeElement;
    dialog.returnValue = '';
    dialog.onclose = function () {
      dialog.onclose = null;
      if (back && back.focus) back.focus();
      if (dialog.returnValue === 'replace' || dialog.returnValue === 'append') {
        runImport(side, sources, dialog.returnValue === 'append');
      } else {
        say('Nothing brought onto side ' + 'AB'[side] + '.');
      }
    };
    dialog.showModal();
    $('import-replace').focus();
  }

  function runImport(side, sources, append) {
    var names = sources.map(function (s) { return s.name; }).join(', ');
    say('Reading ' + names + '…');
    var before = text.value, asked = generation;
    api('POST', '/api/import', { text: before, name: tape.name, side: side, sources: sources, append: append }).then(function (answer) {
      var messages = (answer.json.messages || []).join('\n');
      if (asked !== generation) { say('The text changed while ' + names + ' was read: nothing brought in.', 'error'); return; }
      if (answer.status === 200 && answer.json.ok) {
        var what = 'Side ' + 'AB'[side] + (append ? ' added to from ' : ' filled from ') + names;
        setText(answer.json.text, 'imported');
        undoStep = { before: before, after: answer.json.text, what: what };
        showUndo();
        say(what + (messages ? '\n' + messages : '') + '.', messages ? 'warning' : '');
      } else {
        say((answer.json.error || 'Nothing could be read.') + (messages ? '\n' + messages : ''), 'error');
      }
    }).catch(failed('The list was not read'));
  }

  // ---- undo of a step the page made to the text: the text from before it, whole

  var undoStep = null;  // {before, after, what}: the last step, while its text stands
  function showUndo() {
    var button = $('undo');
    button.hidden = !undoStep;
    button.title = undoStep ? 'Undo: ' + undoStep.what + ' (Ctrl+Z outside a field)' : '';
    button.setAttribute('aria-label', button.title || 'Undo');
  }
  function undo() {
    if (!undoStep || !tape || text.value !== undoStep.after) return false;
    var step = undoStep;
    undoStep = null;
    setText(step.before, 'undone');
    say('Undone: ' + step.what + '.');
    return true;
  }
  $('undo').addEventListener('click', undo);
  document.addEventListener('keydown', function (event) {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey || (event.key !== 'z' && event.key !== 'Z')) return;
    // In a field or the text, Ctrl+Z is the browser's own undo of the typing there.
    var at = document.activeElement;
    if (at && (at.tagName === 'INPUT' || at.tagName === 'TEXTAREA' || at.tagName === 'SELECT')) return;
    if (undo()) event.preventDefault();
  });

  // ---- the lines: numbers on the left, findings, errors and times on the right

  var LINE_HEIGHT = 20;

  function resizeText() {
    var lines = text.value.split('\n').length;
    text.style.height = (lines * LINE_HEIGHT + 24) + 'px';
    if (gutter.childNodes.length !== lines) {
      var fragment = document.createDocumentFragment();
      for (var i = 1; i <= lines; i++) {
        var n = document.createElement('div');
        n.textContent = String(i);
        fragment.appendChild(n);
      }
      while (gutter.firstChild) gutter.removeChild(gutter.firstChild);
      gutter.appendChild(fragment);
    }
  }

  // Each line's notes, from the newest inspection, the last preview and the last save.
  function drawNotes() {
    var byLine = {};
    function add(line, kind, words) {
      if (!line || line < 1) return;
      (byLine[line] = byLine[line] || []).push({ kind: kind, text: words });
    }
    if (inspection) {
      (inspection.errors || []).forEach(function (e) { add(e.line, 'error', 'not Shift-JIS: ' + e.text); });
      (inspection.warnings || []).forEach(function (e) { add(e.line, 'warning', e.text); });
      (inspection.findings || []).forEach(function (f) { add(f.line, 'finding', f.message); });
      (inspection.sides || []).forEach(function (rows, side) {
        var t = (inspection.times || [])[side];
        if (rows.length > 0 && rows[0].span && t && t.text) add(rows[0].span.line, 'time', 'side ' + 'AB'[side] + ' ' + t.text);
      });
    }
    previewMessages.forEach(function (m) { add(m.line, m.error ? 'error' : 'warning', m.text); });
    saveErrors.forEach(function (e) { add(e.line, 'error', e.text); });
    var lines = text.value.split('\n').length;
    var fragment = document.createDocumentFragment();
    for (var i = 1; i <= lines; i++) {
      var line = document.createElement('div');
      (byLine[i] || []).forEach(function (note) {
        var span = document.createElement('span');
        span.className = 'note ' + note.kind;
        span.textContent = note.text;
        span.title = note.text;
        line.appendChild(span);
      });
      line.dataset.line = String(i);
      fragment.appendChild(line);
    }
    while (notes.firstChild) notes.removeChild(notes.firstChild);
    notes.appendChild(fragment);
  }

  function goToLine(line, column) {
    var lines = text.value.split('\n');
    if (line < 1 || line > lines.length) return;
    var start = 0;
    for (var i = 0; i < line - 1; i++) start += lines[i].length + 1;
    var from = column > 0 ? start + Math.min(column - 1, lines[line - 1].length) : start;
    var to = column > 0 ? Math.min(from + 1, start + lines[line - 1].length) : start + lines[line - 1].length;
    text.focus();
    text.setSelectionRange(from, to);
    var box = $('text-box');
    var top = box.offsetTop + (line - 1) * LINE_HEIGHT;
    if (top < window.scrollY || top > window.scrollY + window.innerHeight - 80) window.scrollTo(0, top - 120);
  }

  function drawFindings(found) {
    var list = $('findings');
    while (list.firstChild) list.removeChild(list.firstChild);
    var items = [];
    (found.errors || []).forEach(function (e) { items.push({ line: e.line, column: e.column, kind: 'error', text: 'cannot be written in Shift-JIS: ' + e.text }); });
    saveErrors.forEach(function (e) { items.push({ line: e.line, column: e.column, kind: 'error', text: e.text }); });
    (found.findings || []).forEach(function (f) { items.push({ line: f.line, kind: 'finding', text: f.message, fix: f.fix }); });
    if (items.length === 0) {
      var ok = document.createElement('li');
      ok.className = 'none';
      ok.textContent = 'No findings.';
      list.appendChild(ok);
      return;
    }
    items.forEach(function (item) {
      var li = document.createElement('li');
      li.className = item.kind;
      var where = document.createElement('button');
      where.type = 'button';
      where.className = 'link';
      where.textContent = item.line ? 'line ' + item.line + (item.column ? ':' + item.column : '') : 'the file';
      where.addEventListener('click', function () { if (item.line) goToLine(item.line, item.column || 0); });
      li.appendChild(where);
      var words = document.createElement('span');
      words.className = 'message';
      words.textContent = item.text;
      li.appendChild(words);
      if (item.fix) {
        var fix = document.createElement('button');
        fix.type = 'button';
        fix.className = 'fix';
        fix.textContent = 'Fix: ' + item.fix.label;
        fix.addEventListener('click', function () { queueEdit(item.fix.edit); });
        li.appendChild(fix);
      }
      list.appendChild(li);
    });
  }

  // ---- the preview

  var previewTimer = null;
  function schedulePreview() {
    if (previewTimer !== null) clearTimeout(previewTimer);
    previewTimer = setTimeout(sendPreview, PREVIEW_PAUSE_MS);
  }

  function sendPreview() {
    previewTimer = null;
    if (!tape) return;
    var seq = generation;
    latestSent = seq;
    $('preview-state').textContent = 'typesetting…';
    api('POST', '/api/preview', { text: text.value, name: tape.name, channel: channel, seq: seq }).then(function (answer) {
      var p = answer.json;
      if (answer.status !== 200) { $('preview-state').textContent = p.error || 'no preview'; return; }
      var got = typeof p.seq === 'number' ? p.seq : seq;
      // Only the newest text's print is drawn: an answer for an older one is dropped.
      if (p.state === 'stale' || got < latestSent) return;
      drawPreview(p, got);
    }).catch(function (error) { $('preview-state').textContent = 'no preview: ' + error.message; });
  }

  function drawPreview(p, seq) {
    previewMessages = p.messages || [];
    showPreviewMessages();
    drawNotes();
    var state = $('preview-state');
    if (p.state === 'done' && p.image) {
      var image = p.image;
      var grey = atob(image.grey);
      var pixels = new ImageData(image.width, image.height);
      var rgba = pixels.data;
      for (var i = 0, j = 0; i < grey.length; i++, j += 4) {
        var v = grey.charCodeAt(i);
        rgba[j] = v; rgba[j + 1] = v; rgba[j + 2] = v; rgba[j + 3] = 255;
      }
      if (canvas.width !== image.width) canvas.width = image.width;
      if (canvas.height !== image.height) canvas.height = image.height;
      canvas.getContext('2d').putImageData(pixels, 0, 0);
      // A CSS pixel is 1/96 inch: at the picture's own dpi a millimetre on the print is a
      // millimetre on a screen that keeps to it.
      var dpi = image.dpi || 96;
      canvas.style.width = (image.width * 96 / dpi) + 'px';
      canvas.style.height = (image.height * 96 / dpi) + 'px';
      canvas.classList.remove('out-of-date');
      state.textContent = 'typeset in ' + Math.round(p.ms || 0) + ' ms';
      state.className = 'small';
      var pdf = $('pdf');
      pdf.href = '/api/preview.pdf?channel=' + encodeURIComponent(channel) + '&seq=' + seq;
      pdf.hidden = false;
      requestAnimationFrame(function () {
        canvas.dataset.seq = String(seq);
        canvas.dataset.drawnAt = String(performance.now());
      });
    } else {
      // The last good print stays, marked as not this text's.
      canvas.classList.add('out-of-date');
      state.textContent = p.state === 'no_tools' ? 'no preview: the TeX tools are missing' : 'not typeset: see the messages';
      state.className = 'small error';
      canvas.dataset.failedSeq = String(seq);
    }
  }

  function showPreviewMessages() {
    var list = $('preview-messages');
    while (list.firstChild) list.removeChild(list.firstChild);
    previewMessages.forEach(function (m) {
      var li = document.createElement('li');
      li.className = m.error ? 'error' : 'warning';
      if (m.line) {
        var where = document.createElement('button');
        where.type = 'button';
        where.className = 'link';
        where.textContent = 'line ' + m.line;
        where.addEventListener('click', function () { goToLine(m.line, 0); });
        li.appendChild(where);
      }
      var words = document.createElement('span');
      words.className = 'message';
      words.textContent = m.text;
      li.appendChild(words);
      list.appendChild(li);
    });
  }

  // ---- saving

  function save(force) {
    if (!tape) return;
    if (tape.readOnly) { say('Not saved: ' + tape.reason, 'error'); return; }
    var name = tape.name;
    if (!name) {
      name = window.prompt('Save the new tape in this folder as (.DAT is added to the name):', 'NEWTAPE.DAT');
      if (!name || !name.trim()) return;
      name = name.trim();
      // A data file's name ends in .DAT: "SOMMER26" and "Vol. 3" are names without it.
      if (!/\.dat$/i.test(name)) name += '.DAT';
    }
    if (tape.reason && !force && !window.confirm(name + ' is UTF-8 text. Saving writes it as a Shift-JIS data file ' +
        '(CR LF), the file quarn reads, as quarn-pdf and the other companions already read it. Save it so?')) {
      say('Not saved: ' + name + ' is still UTF-8 on disk.', '');
      return;
    }
    var body = text.value;
    var request = { name: name, text: body, version: tape.version };
    if (force) request.force = true;
    say('Saving…');
    api('POST', '/api/save', request).then(function (answer) {
      if (answer.status === 200) {
        tape.name = name;
        tape.version = answer.json.version;
        tape.saved = body;
        tape.reason = '';
        $('converted').hidden = true;
        saveErrors = [];
        $('file-name').textContent = name;
        say('Saved ' + name + '.', 'ok');
        showDirty();
        drawNotes();
        if (inspection) drawFindings(inspection);
        loadTapes();
      } else if (answer.status === 409) {
        var question = name + (tape.version === '' ?
          ' exists already in the folder. Replace it with this tape?' :
          ' was changed on disk since it was opened here (in another tab or another editor). Overwrite it with this text?');
        if (window.confirm(question)) save(true);
        else say('Not saved: ' + name + ' was changed on disk. Your text is still here.', 'error');
      } else if (answer.status === 422) {
        saveErrors = answer.json.errors || [];
        say('Not saved: ' + (answer.json.error || 'the text cannot be written in Shift-JIS') +
          (saveErrors.length ? ' (' + saveErrors.map(function (e) { return 'line ' + e.line + ':' + e.column; }).join(', ') + ')' : ''), 'error');
        drawNotes();
        if (inspection) drawFindings(inspection);
        if (saveErrors.length) goToLine(saveErrors[0].line, saveErrors[0].column);
      } else {
        say('Not saved: ' + (answer.json.error || 'status ' + answer.status), 'error');
      }
    }).catch(failed('Not saved'));
  }
  $('save').addEventListener('click', function () { save(false); });
  document.addEventListener('keydown', function (event) {
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 's' || event.key === 'S')) {
      event.preventDefault();
      save(false);
    }
  });

  // ---- the sheet

  $('sheet').addEventListener('submit', function (event) {
    event.preventDefault();
    var names = tapeRows.map(function (r) { return r.row.dataset.name; }).filter(function (n) { return selected[n]; });
    var status = $('sheet-status');
    while (status.firstChild) status.removeChild(status.firstChild);
    if (names.length === 0) { status.textContent = 'Select the tapes first (the boxes in the list).'; return; }
    var request = { names: names };
    var template = $('sheet-template').value.trim();
    // A template places the pieces in its cells: paper and margin are the template's.
    if (template) request.template = template; else request.paper = $('sheet-paper').value;
    if (!template && $('sheet-margin').value !== '') request.margin = $('sheet-margin').value;
    if ($('sheet-printable-margin').value !== '') request.printable_margin = $('sheet-printable-margin').value;
    if ($('sheet-marks').value) request.marks = $('sheet-marks').value;
    if ($('sheet-no-outline').checked) request.no_outline = true;
    if ($('sheet-no-numbers').checked) request.no_numbers = true;
    var copies = Number($('sheet-copies').value);
    if (copies > 1) request.copies = copies;
    status.textContent = 'Typesetting ' + names.length + (names.length === 1 ? ' tape…' : ' tapes…');
    api('POST', '/api/sheet', request).then(function (answer) {
      status.textContent = '';
      if (answer.status === 200 && answer.blob) {
        var link = document.createElement('a');
        link.href = URL.createObjectURL(answer.blob);
        link.download = 'quarn-sheet.pdf';
        link.target = '_blank';
        link.id = 'sheet-pdf';
        link.sheet = answer.blob;
        link.textContent = 'quarn-sheet.pdf (' + names.length + (names.length === 1 ? ' tape)' : ' tapes)');
        status.appendChild(link);
      } else {
        status.textContent = (answer.json.error || 'No sheet.') + (answer.json.messages ? '\n' + answer.json.messages.join('\n') : '');
        status.className = 'small error';
      }
    }).catch(function (error) { status.textContent = 'No sheet: ' + error.message; });
  });

  loadTapes();
})();
