// The studio: an editor for an issue's source beside the issue as the
// reader shows it. Everything the builder says or makes comes from the
// builder itself (zine80-pack's library in WebAssembly, apps/zine80-studio/
// main.cpp): this script hands it files and command lines, as a shell
// would, and shows what it wrote. The live screen is the web edition page
// that the builder packs, in a frame.
'use strict';
(() => {
  const kPause = 150;  // ms of no typing before the issue is built again
  const kReaderPath = '/.zine80-viewer';
  const kPagePath = '/.zine80-page.html';
  const kNewName = 'issue.txt';
  const kStore = 'zine80-studio:';  // localStorage keys: works (the names), current, work:NAME
  const byId = (id) => document.getElementById(id);
  const source = byId('source'), position = byId('position'), works = byId('works');
  const screenBox = byId('screen-box'), stale = byId('stale');
  let frame = byId('screen');  // the frame shown; a new page loads in another beside it
  const headerLine = byId('header-line'), diagnostics = byId('diagnostics'), facts = byId('facts');
  const encoding = byId('encoding'), scheme = byId('scheme'), adapter = byId('adapter');
  const utf8 = new TextEncoder();
  const text = new TextDecoder();

  let builder = null;
  let work = kNewName;     // the name of the work in the editor
  let timer = 0;
  let built = null;        // the last check: {name, source, ok}
  let shownPage = null;    // the bytes of the edition page in the frame
  let pending = null;      // the frame of a new page, shown once its first screen stands
  let buildStart = 0;
  const figures = [];      // per build: ms to check and pack, ms to the first screen

  // --- The builder ---------------------------------------------------------

  async function unpack(id) {
    const base64 = byId(id).textContent;
    const binary = atob(base64);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A copy of `value` in the builder's memory, NUL-terminated; to be freed.
  function cString(value) {
    const bytes = utf8.encode(value);
    const at = builder._malloc(bytes.length + 1);
    builder.HEAPU8.set(bytes, at);
    builder.HEAPU8[at + bytes.length] = 0;
    return at;
  }

  function putFile(name, bytes) {
    const nameAt = cString(name);
    const at = builder._malloc(Math.max(1, bytes.length));
    builder.HEAPU8.set(bytes, at);
    const done = builder._studio_put_file(nameAt, at, bytes.length);
    builder._free(at);
    builder._free(nameAt);
    if (!done) throw new Error('the builder could not take the file ' + name);
  }

  function streams(status) {
    const out = builder.HEAPU8.slice(builder._studio_out(), builder._studio_out() + builder._studio_out_size());
    const err = text.decode(builder.HEAPU8.subarray(builder._studio_err(),
                                                    builder._studio_err() + builder._studio_err_size()));
    return {status, out, err};
  }

  // `call` given a command line of zine80-pack in the builder's memory (the
  // arguments one after another, each ended by a NUL, and their count).
  function withArgs(args, call) {
    const words = args.map((a) => utf8.encode(a));
    const at = builder._malloc(words.reduce((n, w) => n + w.length + 1, 0));
    let p = at;
    for (const w of words) {
      builder.HEAPU8.set(w, p);
      p += w.length;
      builder.HEAPU8[p++] = 0;
    }
    try {
      return call(at, args.length);
    } finally {
      builder._free(at);
    }
  }

  // One command line of zine80-pack: its exit status and what it wrote.
  function run(args) {
    return streams(withArgs(args, (at, count) => builder._studio_run(at, count)));
  }

  function convert(name, from) {
    const nameAt = cString(name), fromAt = cString(from);
    const status = builder._studio_convert(nameAt, fromAt);
    builder._free(fromAt);
    builder._free(nameAt);
    return streams(status);
  }

  // The source options ticked: --ascii, and --plain and --wrap where the
  // builder has them.
  const choices = Array.from(document.querySelectorAll('input[data-option]'));
  function options() {
    return choices.filter((c) => c.checked && !c.parentElement.hidden).map((c) => c.dataset.option);
  }

  function offerOptions() {
    const help = text.decode(run(['--help']).out);
    for (const choice of choices) {
      choice.parentElement.hidden = !help.includes('\n  ' + choice.dataset.option + ' ');
    }
  }

  // --- The report of --check -------------------------------------------------

  // Where a message of --check points: its line and column (0: the line's).
  function placeOf(line, name) {
    const prefix = 'zine80-pack: ' + name + ':';
    if (!line.startsWith(prefix)) return null;
    const m = /^(\d+)(?::(\d+))?: /.exec(line.slice(prefix.length));
    return m ? {line: Number(m[1]), column: m[2] ? Number(m[2]) : 0} : null;
  }

  // The offset in the editor's text of a line and character column.
  function offsetOf(line, column) {
    const value = source.value;
    let at = 0;
    for (let l = 1; l < line; ++l) {
      const end = value.indexOf('\n', at);
      if (end < 0) return value.length;
      at = end + 1;
    }
    for (let c = 1; c < column && at < value.length && value[at] !== '\n'; ++c) {
      at += value.codePointAt(at) > 0xffff ? 2 : 1;
    }
    return at;
  }

  function moveCaret(line, column) {
    const at = offsetOf(line, column);
    source.focus();
    source.setSelectionRange(at, at);
    // The caret's line into view: the text above it, in lines, times a line's height.
    const above = source.value.slice(0, at).split('\n').length - 1;
    const lineHeight = parseFloat(getComputedStyle(source).lineHeight) || 18;
    source.scrollTop = Math.max(0, above * lineHeight - source.clientHeight / 2);
    showPosition();
  }

  function showReport(check, name) {
    const out = text.decode(check.out);
    const lines = out.split('\n');
    const header = lines[0].startsWith('header: ') ? lines.shift() : '';
    headerLine.textContent = header;
    facts.textContent = lines.join('\n').trim();
    diagnostics.textContent = '';
    const said = check.err.split('\n').filter((l) => l !== '');
    for (const message of said) {
      const item = document.createElement('li');
      item.textContent = message;
      item.tabIndex = 0;
      if (/^zine80-pack: .*?: warning: /.test(message)) item.className = 'warning';
      const place = placeOf(message, name);
      if (place) {
        item.dataset.line = place.line;
        item.dataset.column = place.column;
        const go = () => moveCaret(place.line, Math.max(1, place.column));
        item.addEventListener('click', go);
        item.addEventListener('keydown', (event) => {
          if (event.key === 'Enter') go();
        });
      }
      diagnostics.appendChild(item);
    }
    if (said.length === 0) {
      const item = document.createElement('li');
      item.className = 'none';
      item.textContent = 'No faults and no warnings.';
      diagnostics.appendChild(item);
    }
  }

  // --- Building and showing ----------------------------------------------------

  // The reader's address: the adapter and the colour word chosen and the
  // start line, the body line of the caret's source line when the issue was
  // built (none on the header line: the first page), as the edition's
  // #cga,7,L120.
  let startLine = 0;
  function fragment() {
    const parts = [adapter.value, scheme.value, startLine > 0 ? 'L' + startLine : ''];
    const named = parts.filter((part) => part !== '');
    return named.length ? '#' + named.join(',') : '';
  }

  // The body line on which the caret's source line starts in the issue as
  // the builder reads the work `name` with the options ticked (wrapping and
  // {#13} make more body lines of one source line, --title one more before
  // them); 0 on the header line. Null, with the builder's reason in
  // `stale`, when it cannot say.
  function caretBodyLine(name) {
    const line = source.value.slice(0, source.selectionStart).split('\n').length;
    const args = ['--check'].concat(options(), [name]);
    const body = withArgs(args, (at, count) => builder._studio_body_line(at, count, line));
    if (body >= 0) return body;
    stale.textContent = 'The screen starts at the top: ' + streams(1).err.trim();
    stale.hidden = false;
    return null;
  }

  // A new page loads in a frame of its own over the one shown, hidden until
  // its first screen stands, so that the screen never shows a page still
  // starting. The page is written into the frame's empty document, whose
  // window is the studio's before the page runs: there the focus that the
  // page gives itself when it starts is held back unless the screen is
  // wanted, so that no key meant for the editor reaches the reader. The
  // address carries the reader's words, as the edition's does.
  // `figure`, of the build that made it, learns when its first screen stood.
  function showPage(page, figure) {
    shownPage = page;
    if (pending) pending.remove();
    const next = document.createElement('iframe');
    pending = next;
    next.className = 'screen pending';
    next.title = frame.title;
    sizeFrame(next);
    screenBox.appendChild(next);
    const w = next.contentWindow;
    const focus = w.HTMLElement.prototype.focus;
    w.HTMLElement.prototype.focus = function(options) {
      if (screenWanted) focus.call(this, options);
    };
    w.addEventListener('pointerdown', () => {
      screenWanted = true;
    }, true);
    const doc = next.contentDocument;
    doc.open();
    w.history.replaceState(null, '', fragment() || w.location.pathname);
    doc.write(text.decode(page));
    doc.close();
    watchFirstScreen(next, figure);
  }

  // Shows the new page once its first screen stands, and records when.
  function watchFirstScreen(next, figure) {
    const started = buildStart;
    const look = () => {
      if (pending !== next) return;
      const w = next.contentWindow;
      const seen = w && w.zine80Test && w.zine80Test.figures().firstScreenMs;
      if (!seen) {
        requestAnimationFrame(look);
        return;
      }
      const old = frame;
      frame = next;
      pending = null;
      frame.className = 'screen';
      old.remove();
      if (screenWanted) focusScreen();
      if (figure) figure.shownMs = w.performance.timeOrigin + seen - (performance.timeOrigin + started);
    };
    requestAnimationFrame(look);
  }

  function build() {
    timer = 0;
    buildStart = performance.now();
    const name = work;
    const value = source.value;
    putFile(name, utf8.encode(value));
    const check = run(['--check'].concat(options(), [name]));
    showReport(check, name);
    const figure = {buildMs: 0, shownMs: null, ok: check.status === 0};
    figures.push(figure);
    built = {name, source: value, ok: check.status === 0};
    if (check.status !== 0) {
      figure.buildMs = performance.now() - buildStart;
      stale.textContent = shownPage ? 'The source has faults: the screen shows the last source that built.'
                                    : 'The source has faults: nothing has built yet.';
      stale.hidden = false;
      return;
    }
    const page = run(['--html', '--page', kPagePath].concat(options(), [name, '-o', '-']));
    figure.buildMs = performance.now() - buildStart;
    if (page.status !== 0) {
      stale.textContent = page.err;
      stale.hidden = false;
      return;
    }
    stale.hidden = true;
    startLine = caretBodyLine(name) || 0;
    showPage(page.out, figure);
  }

  function typed() {
    keep();
    clearTimeout(timer);
    timer = setTimeout(build, kPause);
  }

  // --- Line and column -----------------------------------------------------------

  function showPosition() {
    const before = source.value.slice(0, source.selectionStart);
    const line = before.split('\n').length;
    const start = before.lastIndexOf('\n') + 1;
    const column = Array.from(before.slice(start)).length + 1;
    position.textContent = 'line ' + line + ', column ' + column;
  }

  // --- Works kept in the browser -----------------------------------------------------

  // The browser's storage; null where the page may not have it (a browser
  // that keeps nothing for files opened from disk), and then nothing is kept.
  let storage = null;
  try {
    storage = window.localStorage;
  } catch (error) {
    storage = null;
  }

  function storedNames() {
    try {
      const names = JSON.parse((storage && storage.getItem(kStore + 'works')) || '[]');
      return Array.isArray(names) ? names : [];
    } catch (error) {
      return [];
    }
  }

  function stored(name) {
    return storage ? storage.getItem(kStore + 'work:' + name) : null;
  }

  function keep() {
    if (!storage) {
      stale.textContent = 'This browser keeps nothing for this page: download the source to keep it.';
      stale.hidden = false;
      return;
    }
    try {
      storage.setItem(kStore + 'work:' + work, source.value);
      const names = storedNames();
      if (!names.includes(work)) {
        names.push(work);
        storage.setItem(kStore + 'works', JSON.stringify(names));
        listWorks();
      }
      storage.setItem(kStore + 'current', work);
    } catch (error) {
      stale.textContent = 'This browser keeps no more of the work (' + error.message +
                          '): download the source to keep it.';
      stale.hidden = false;
    }
  }

  function listWorks() {
    works.textContent = '';
    const names = storedNames();
    if (!names.includes(work)) names.push(work);
    for (const name of names) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      works.appendChild(option);
    }
    works.value = work;
  }

  function openWork(name, value) {
    work = name;
    source.value = value;
    keep();
    listWorks();
    source.setSelectionRange(0, 0);
    showPosition();
    clearTimeout(timer);
    build();
  }

  // A name for a new work: `name` itself unless a work of that name with
  // other text is kept and the editor says not to replace it.
  function freeName(name, value) {
    const kept = stored(name);
    if (kept === null || kept === value || kept === '') return name;
    if (confirm('A work named ' + name + ' is kept in this browser. Replace it?')) return name;
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name, ext = dot > 0 ? name.slice(dot) : '';
    for (let n = 2; ; ++n) {
      const other = stem + '-' + n + ext;
      if (stored(other) === null) return other;
    }
  }

  // --- Opening files -----------------------------------------------------------

  function startsWith(bytes, text) {
    for (let i = 0; i < text.length; ++i) if (bytes[i] !== text.charCodeAt(i)) return false;
    return true;
  }

  function notOpened() {
    stale.textContent = 'The file was not opened.';
    stale.hidden = false;
  }

  function refused(message) {
    diagnostics.textContent = '';
    const item = document.createElement('li');
    item.textContent = message;
    diagnostics.appendChild(item);
    notOpened();
  }

  function baseName(name) {
    const cut = name.replace(/^.*[\\/]/, '');
    return cut === '' || cut === '-' || cut.startsWith('.zine80') ? kNewName : cut;
  }

  async function openFile(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    let name = baseName(file.name);
    let value = null;
    const program = startsWith(bytes, '\x7fELF');
    const page = /^\s*<!doctype html/i.test(text.decode(bytes.subarray(0, 64)));
    putFile(name, bytes);
    if (program || page) {
      // An issue's reader or web page: its source as --extract gives it.
      const extracted = run(['--extract', name]);
      if (extracted.status !== 0) return refused(extracted.err.trim());
      value = text.decode(extracted.out);
      name = name.replace(/\.html?$/i, '') + '.txt';
    } else if (encoding.value !== '') {
      const converted = convert(name, encoding.value);
      if (converted.status !== 0) {
        // What --check says of the file read in that encoding.
        showReport(run(['--check', '--encoding', encoding.value].concat(options(), [name])), name);
        return notOpened();
      }
      value = text.decode(converted.out);
    } else {
      try {
        value = new TextDecoder('utf-8', {fatal: true}).decode(bytes);
      } catch (error) {
        // Not UTF-8: what --check says of the file as it is.
        showReport(run(['--check'].concat(options(), [name])), name);
        return notOpened();
      }
    }
    // The editor turns every CR into a line end: a CR on its own, a fault
    // of the file, would be lost there; --check tells it instead.
    if (/\r(?!\n)/.test(value) && !program && !page) {
      const read = encoding.value !== '' ? ['--encoding', encoding.value] : [];
      showReport(run(['--check'].concat(read, options(), [name])), name);
      return notOpened();
    }
    openWork(freeName(name, value), value);
  }

  // --- Downloads ---------------------------------------------------------------

  function save(name, bytes, type) {
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([bytes], {type: type || 'application/octet-stream'}));
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  function stem() {
    return work.replace(/\.[^.]*$/, '') || 'issue';
  }

  // The builder's output for the work as it stands, or null (its faults shown).
  function made(args) {
    if (timer || !built || built.name !== work || built.source !== source.value) {
      clearTimeout(timer);
      build();
    }
    if (!built.ok) return null;
    const result = run(args.concat(options(), [work, '-o', '-']));
    if (result.status !== 0) {
      refused(result.err.trim());
      return null;
    }
    return result.out;
  }

  function savePage() {
    const page = made(['--html', '--page', kPagePath]);
    if (page) save(stem() + '.html', page, 'text/html');
  }

  function saveReader() {
    const reader = made(['--viewer', kReaderPath]);
    if (reader) save(stem(), reader);
  }

  // The frame's picture as its PC draws it, one pixel a dot (640 dots wide
  // for a CGA, 720 else), the cursor and blinking text visible.
  function savePicture() {
    const w = frame.contentWindow;
    if (!w || !w.zine80Test) return;
    w.zine80Test.holdVisible(true);
    const shown = w.zine80Test.picture();
    w.zine80Test.holdVisible(false);
    if (!shown) return;
    const picture = document.createElement('canvas');
    picture.width = shown.width;
    picture.height = shown.height;
    const context = picture.getContext('2d');
    const image = context.createImageData(shown.width, shown.height);
    image.data.set(shown.pixels);
    context.putImageData(image, 0, 0);
    picture.toBlob((blob) => save(stem() + '.png', blob, 'image/png'), 'image/png');
  }

  // --- The screen's size and focus ----------------------------------------------

  // The frame at a whole multiple of the picture in device pixels, so that
  // the edition draws it dot for dot; scaled down on a narrow window.
  let frameSize = {width: 720, height: 400, shrink: 1};
  function sizeFrame(f) {
    f.style.width = frameSize.width + 'px';
    f.style.height = frameSize.height + 'px';
    f.style.transform = frameSize.shrink < 1 ? 'scale(' + frameSize.shrink + ')' : '';
    f.style.transformOrigin = '0 0';
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = screenBox.parentElement.clientWidth;
    const multiple = Math.max(1, Math.floor(Math.min(room, 1440) * ratio / 720));
    const width = 720 * multiple / ratio, height = 400 * multiple / ratio;
    frameSize = {width, height, shrink: Math.min(1, room / width)};
    screenBox.style.width = width * frameSize.shrink + 'px';
    screenBox.style.height = height * frameSize.shrink + 'px';
    for (const f of screenBox.querySelectorAll('iframe')) sizeFrame(f);
  }

  // The screen is wanted after Tab in the editor or a click on the screen;
  // until then the pages that start in it leave the focus in the editor
  // (showPage).
  let screenWanted = false;
  function focusScreen() {
    screenWanted = true;
    frame.focus();
    const w = frame.contentWindow;
    const layer = w && w.document.getElementById('text');
    if (layer) layer.focus();
  }

  source.addEventListener('focus', () => {
    screenWanted = false;
  });

  source.addEventListener('keydown', (event) => {
    if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      focusScreen();
    }
  });
  source.addEventListener('input', typed);
  for (const kind of ['keyup', 'click', 'select', 'focus']) source.addEventListener(kind, showPosition);
  document.addEventListener('selectionchange', () => {
    if (document.activeElement === source) showPosition();
  });
  for (const choice of choices) {
    choice.addEventListener('change', () => {
      clearTimeout(timer);
      build();
    });
  }
  for (const choice of [scheme, adapter]) {
    choice.addEventListener('change', () => {
      if (shownPage) showPage(shownPage);
    });
  }
  works.addEventListener('change', () => {
    const name = works.value;
    const value = stored(name);
    if (value !== null) openWork(name, value);
  });
  byId('new').addEventListener('click', () => {
    const template = byId('studio-template').textContent;
    openWork(freeName(kNewName, template), template);
  });
  byId('file').addEventListener('change', (event) => {
    if (event.target.files.length) openFile(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length) openFile(event.dataTransfer.files[0]);
  });
  byId('get-page').addEventListener('click', savePage);
  byId('get-reader').addEventListener('click', saveReader);
  byId('get-source').addEventListener('click', () => save(work, utf8.encode(source.value),
                                                           'text/plain;charset=utf-8'));
  byId('get-png').addEventListener('click', savePicture);
  byId('show-help').addEventListener('click', () => {
    byId('help').hidden = false;
  });
  byId('hide-help').addEventListener('click', () => {
    byId('help').hidden = true;
  });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && !byId('help').hidden) byId('help').hidden = true;
  });
  window.addEventListener('resize', fit);
  for (let n = 0; n <= 18; ++n) {
    const option = document.createElement('option');
    option.value = option.textContent = String(n);
    scheme.appendChild(option);
  }

  // For the studio's tests and make bench only: the figures of each build
  // and the last source that built.
  Object.defineProperty(window, 'zine80StudioTest', {
    value: Object.freeze({
      ready: () => builder !== null,
      figures: () => figures.map((f) => Object.assign({}, f)),
      work: () => work,
      open: (name, bytes) => openFile(new File([new Uint8Array(bytes)], name)),
      frame: () => frame.contentWindow,
    }),
  });

  // --- Starting ------------------------------------------------------------------

  async function start() {
    const [wasm, page, reader] = await Promise.all(
        [unpack('studio-builder'), unpack('studio-page'), unpack('studio-reader')]);
    builder = await createStudioBuilder({
      wasmBinary: wasm,
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
    });
    putFile(kPagePath, page);
    putFile(kReaderPath, reader);
    offerOptions();
    fit();
    const current = storage ? storage.getItem(kStore + 'current') : null;
    const kept = current !== null ? stored(current) : null;
    if (kept !== null) {
      openWork(current, kept);
    } else {
      openWork(kNewName, byId('studio-template').textContent);
    }
    source.focus();
  }

  start().catch((error) => {
    const failed = byId('failed');
    failed.textContent = 'The studio cannot start in this browser: ' + error;
    failed.hidden = false;
  });
})();
