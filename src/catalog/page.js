(function () {
  'use strict';
  var body = document.getElementById('tapes').tBodies[0];
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var none = document.getElementById('none');
  var total = body.rows.length;
  // Full-width and half-width forms alike, capitals as small letters, and letters without their
  // accents (Motörhead and motorhead, Élysées and elysees): decomposed, the accents dropped. A
  // kana keeps its voiced mark, which makes another word.
  function fold(text) { return text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').toLowerCase(); }
  var rows = [];
  for (var i = 0; i < total; i++) {
    // The cells' texts apart, so that no word matches across two fields.
    var cells = Array.prototype.map.call(body.rows[i].cells, function (c) { return c.textContent; });
    rows.push({ row: body.rows[i], text: fold(cells.join('\n')), order: i, marked: false, seen: false });
  }
  // Only the rows on the screen are marked, as they come into view: marking folds a row's texts
  // character by character, too slow for a thousand rows at each key.
  var words = [];
  var onScreen = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      var r = entry.target.quarnRow;
      r.seen = entry.isIntersecting;
      if (r.seen && !r.marked && words.length > 0 && !r.row.hidden) { mark(r.row, words); r.marked = true; }
    });
  });
  rows.forEach(function (r) { r.row.quarnRow = r; onScreen.observe(r.row); });

  // The marks of the last filter taken out again, the texts joined as they were.
  function unmark(row) {
    var marks = row.querySelectorAll('mark.hit');
    for (var i = 0; i < marks.length; i++) marks[i].replaceWith(marks[i].textContent);
    row.normalize();
  }

  // Marks each match of `words` in the texts of `row`. A text is folded character by character,
  // so that each folded position knows the characters it came from.
  function mark(row, words) {
    var walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
    var nodes = [];
    while (walker.nextNode()) nodes.push(walker.currentNode);
    nodes.forEach(function (node) {
      var text = node.data, folded = '', from = [], to = [];
      for (var at = 0; at < text.length;) {
        var code = text.codePointAt(at), size = code > 0xFFFF ? 2 : 1;
        var f = fold(text.substr(at, size));
        for (var k = 0; k < f.length; k++) { from.push(at); to.push(at + size); }
        folded += f;
        at += size;
      }
      var spans = [];
      words.forEach(function (word) {
        for (var hit = folded.indexOf(word); hit >= 0; hit = folded.indexOf(word, hit + 1)) {
          spans.push([from[hit], to[hit + word.length - 1]]);
        }
      });
      if (spans.length === 0) return;
      spans.sort(function (a, b) { return a[0] - b[0]; });
      var fragment = document.createDocumentFragment(), done = 0;
      spans.forEach(function (span) {
        var start = Math.max(span[0], done);
        if (span[1] <= start) return;
        if (start > done) fragment.appendChild(document.createTextNode(text.slice(done, start)));
        var m = document.createElement('mark');
        m.className = 'hit';
        m.textContent = text.slice(start, span[1]);
        fragment.appendChild(m);
        done = span[1];
      });
      if (done < text.length) fragment.appendChild(document.createTextNode(text.slice(done)));
      node.replaceWith(fragment);
    });
  }

  function applyFilter() {
    words = fold(filter.value).split(/\s+/).filter(function (w) { return w !== ''; });
    var count = 0;
    for (var i = 0; i < rows.length; i++) {
      var text = rows[i].text;
      var match = true;
      for (var j = 0; j < words.length && match; j++) match = text.indexOf(words[j]) >= 0;
      if (rows[i].row.hidden === match) rows[i].row.hidden = !match;
      if (rows[i].marked) { unmark(rows[i].row); rows[i].marked = false; }
      if (match && words.length > 0 && rows[i].seen) { mark(rows[i].row, words); rows[i].marked = true; }
      if (match) count++;
    }
    shown.textContent = count === total ? total + (total === 1 ? ' tape' : ' tapes') : count + ' of ' + total + ' tapes';
    none.hidden = count !== 0;
  }
  filter.addEventListener('input', applyFilter);

  var collator = new Intl.Collator('ja', { numeric: true, sensitivity: 'base' });
  var heads = document.querySelectorAll('#tapes thead th');
  function sortBy(column) {
    var head = heads[column];
    var direction = head.getAttribute('aria-sort') === 'ascending' ? -1 : 1;
    for (var h = 0; h < heads.length; h++) {
      if (heads[h].hasAttribute('aria-sort')) heads[h].setAttribute('aria-sort', 'none');
    }
    head.setAttribute('aria-sort', direction === 1 ? 'ascending' : 'descending');
    var keyed = rows.map(function (r) { return { r: r, key: r.row.cells[column].textContent.trim() }; });
    keyed.sort(function (a, b) {
      // Empty fields last, whichever the direction.
      if ((a.key === '') !== (b.key === '')) return a.key === '' ? 1 : -1;
      var c = collator.compare(a.key, b.key) * direction;
      return c !== 0 ? c : a.r.order - b.r.order;
    });
    var fragment = document.createDocumentFragment();
    rows = keyed.map(function (k) { fragment.appendChild(k.r.row); return k.r; });
    body.appendChild(fragment);
  }
  Array.prototype.forEach.call(heads, function (head, column) {
    var button = head.querySelector('button');
    if (button) button.addEventListener('click', function () { sortBy(column); });
  });
  applyFilter();
})();
