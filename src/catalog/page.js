(function () {
  'use strict';
  var body = document.getElementById('tapes').tBodies[0];
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var none = document.getElementById('none');
  var total = body.rows.length;
  // Full-width and half-width forms alike, and capitals as small letters.
  function fold(text) { return text.normalize('NFKC').toLowerCase(); }
  var rows = [];
  for (var i = 0; i < total; i++) {
    // The cells' texts apart, so that no word matches across two fields.
    var cells = Array.prototype.map.call(body.rows[i].cells, function (c) { return c.textContent; });
    rows.push({ row: body.rows[i], text: fold(cells.join('\n')), order: i });
  }

  function applyFilter() {
    var words = fold(filter.value).split(/\s+/).filter(function (w) { return w !== ''; });
    var count = 0;
    for (var i = 0; i < rows.length; i++) {
      var text = rows[i].text;
      var match = true;
      for (var j = 0; j < words.length && match; j++) match = text.indexOf(words[j]) >= 0;
      if (rows[i].row.hidden === match) rows[i].row.hidden = !match;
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
