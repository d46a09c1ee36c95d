// The page around the web PC: it draws what the PC shows, queues the key
// events for it, and does the browser's part of saving, printing and the
// bell. What a key means is decided in the PC (dom_keys.cpp), not here.
'use strict';
(() => {
  // The screen's box is 720 : 400 whatever the adapter; a CGA's picture is
  // 640 dots wide in it, the VGA's and the monochrome adapter's 720.
  const kWidth = 720, kHeight = 400, kCols = 80, kRows = 25;
  // The adapters an address may name (#cga, #mono), as the PC numbers them;
  // none named is the VGA.
  const kAdapters = {cga: 1, mono: 2};
  const kBlinkTickMs = 229;  // the VGA cursor's half period: 16 frames at 70 Hz
  const kWheelNotch = 100;   // pixels of a wheel's notch
  const kLinesPerNotch = 3;
  const kDrawingRow = /^[ \u2500-\u259f]*[\u2500-\u259f][ \u2500-\u259f]*$/;
  // What the viewer says its status row does (zine80_status_row).
  const kHelpBar = 0, kQuestion = 2, kField = 3;
  // The browser's address may name a body line at most this often.
  const kAddressEveryMs = 500;
  const kKeysGap = 6;        // CSS px between the on-screen keys and around them
  const kKeyMin = 48;        // each on-screen key at least this big (44 is the least)

  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const textLayer = document.getElementById('text');
  const closedLine = document.getElementById('closed');
  const printedLine = document.getElementById('printed');
  const refusal = document.getElementById('refusal');
  const printout = document.getElementById('printout');
  const issuePrint = document.getElementById('issue-print');
  const damagedNotice = document.getElementById('damaged');
  const damage = document.getElementById('damage');
  const said = document.getElementById('said');
  const keysPanel = document.getElementById('keys');
  const field = document.getElementById('field');
  const coarse = matchMedia('(pointer: coarse)');
  // The picture as the PC draws it; the canvas shows it scaled to its box.
  const picture = document.createElement('canvas');
  let pictureWidth = kWidth;  // the running PC's (zine80_picture_width)
  picture.width = pictureWidth;
  picture.height = kHeight;
  const pictureContext = picture.getContext('2d', {alpha: false});
  // The picture enlarged to a whole multiple, for the sizes between them.
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d', {alpha: false});
  let multiple = 1;     // device pixels a dot when whole, else 0
  let enlargeBy = 1;    // the whole multiple above the size when not

  let wasmModule = null;  // compiled once; every start is a new instance
  let pc = null;          // the running instance
  let ended = false;
  let wake = null, wakeTimer = 0, waitingForKey = false;
  let blinkTick = 0, holdVisible = false;
  let unicode = null;
  let firstScreenMs = null, keyAtMs = null;
  const repaintsMs = [];  // key event to the new picture on the canvas, for make bench
  let audio = null;
  let gestured = false;  // a key or a click came: the page may make sound
  let bells = 0;  // rung so far, heard or not (for the page's tests)
  let prnUrl = null;
  // The place: the colour word and the start line the address names, the
  // line on the top text row as the viewer last told it, and this page's
  // history entries (each state holds its index among them).
  let address = {adapter: '', words: '', line: 0};
  let startLine = 0, topLine = 0, placeTold = false;
  let historyIndex = 0;
  let addressTimer = 0, addressAt = -Infinity;
  let linkCells = [];          // the cells that show a link's digit, reading order
  let statusUse = kHelpBar, statusColumns = 0;
  let pointerCell = null;      // the cell under the mouse, for the hand
  let lastPointer = 'mouse';
  const rows = [];
  const probe = document.createElement('span');
  probe.id = 'probe';
  probe.setAttribute('aria-hidden', 'true');

  // --- Screen ----------------------------------------------------------------

  for (let r = 0; r < kRows; ++r) {
    const row = document.createElement('div');
    textLayer.appendChild(row);
    rows.push(row);
  }
  textLayer.appendChild(probe);

  // The largest 720 x 400 box that fits the window, in CSS pixels, so that
  // the browser's zoom enlarges it too. The canvas holds the box's device
  // pixels one for one: at a whole multiple of the picture (each way; a
  // CGA's 640 dots are 9 : 8 wider than they are high) it is drawn
  // nearest-neighbour; between them the picture is enlarged
  // nearest-neighbour to the next whole multiple and reduced from there with
  // smoothing, which blends at most one device pixel at each dot's edge.
  //
  // With a coarse pointer (a phone, a tablet) the on-screen keys take a strip
  // of the window: below the screen when the window stands upright, at its
  // right, two keys wide, when it lies.
  function keysRoom(w, h) {
    if (!coarse.matches) return {right: 0, below: 0};
    const buttons = keysPanel.children.length;
    if (w > h) return {right: 2 * kKeyMin + 3 * kKeysGap, below: 0};
    return {right: 0, below: Math.ceil(buttons / 5) * (kKeyMin + kKeysGap) + kKeysGap};
  }

  function placeKeys(left, top, boxW, boxH, w, h) {
    keysPanel.hidden = !coarse.matches;
    if (keysPanel.hidden) return;
    const room = keysRoom(w, h);
    keysPanel.className = room.right > 0 ? 'beside' : 'below';
    if (room.right > 0) {
      keysPanel.style.left = left + boxW + 'px';
      keysPanel.style.top = top + 'px';
      keysPanel.style.width = room.right + 'px';
      keysPanel.style.height = boxH + 'px';
    } else {
      keysPanel.style.left = left + 'px';
      keysPanel.style.top = top + boxH + 'px';
      keysPanel.style.width = boxW + 'px';
      keysPanel.style.height = room.below + 'px';
    }
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = document.documentElement.clientWidth, h = document.documentElement.clientHeight;
    const room = keysRoom(w, h);
    const fill = Math.max(0, Math.min((w - room.right) / kWidth, (h - room.below) / kHeight));
    const deviceW = Math.max(1, Math.round(kWidth * fill * ratio));
    const deviceH = Math.max(1, Math.round(kHeight * fill * ratio));
    const boxW = deviceW / ratio, boxH = deviceH / ratio;
    // Whole device pixels from the window's corner, so that none is resampled;
    // with the keys below, the screen stands at the top.
    const left = Math.floor(((w - room.right) * ratio - deviceW) / 2) / ratio;
    const top = room.below > 0 ? 0 : Math.floor((h * ratio - deviceH) / 2) / ratio;
    screen.style.left = left + 'px';
    screen.style.top = top + 'px';
    placeKeys(left, top, boxW, boxH, w, h);
    screen.style.width = boxW + 'px';
    screen.style.height = boxH + 'px';
    if (canvas.width !== deviceW || canvas.height !== deviceH) {
      canvas.width = deviceW;
      canvas.height = deviceH;
    }
    const whole = deviceW % pictureWidth === 0 && deviceH % kHeight === 0;
    multiple = !whole ? 0 : deviceW === pictureWidth && deviceH === kHeight ? 1 : deviceW / pictureWidth;
    enlargeBy = Math.max(Math.ceil(deviceW / pictureWidth), Math.ceil(deviceH / kHeight));
    if (multiple === 0 &&
        (enlarged.width !== pictureWidth * enlargeBy || enlarged.height !== kHeight * enlargeBy)) {
      enlarged.width = pictureWidth * enlargeBy;
      enlarged.height = kHeight * enlargeBy;
    }
    // The text layer's rows match the cells: a monospace font whose text,
    // as measured, is stretched to the 80 columns.
    const cellH = boxH / kRows;
    textLayer.style.fontSize = cellH * 0.8 + 'px';
    probe.textContent = 'M'.repeat(kCols);
    const natural = probe.getBoundingClientRect().width || kCols * cellH * 0.48;
    for (const row of rows) {
      row.style.height = cellH + 'px';
      row.style.lineHeight = cellH + 'px';
      row.style.transform = 'scaleX(' + (boxW / natural) + ')';
    }
    if (pc && !screen.hidden) draw();
  }

  function anyBlinking(cells) {
    if (!pc._zine80_blink_enabled()) return false;
    for (let i = 1; i < cells.length; i += 2) {
      if (cells[i] & 0x80) return true;
    }
    return false;
  }

  function cellsView() {
    return pc.HEAPU8.subarray(pc._zine80_cells(), pc._zine80_cells() + kCols * kRows * 2);
  }

  function draw() {
    const cursorPhase = holdVisible || (blinkTick & 1) === 0;
    const blinkPhase = holdVisible || (blinkTick & 2) === 0;
    const at = pc._zine80_render(cursorPhase ? 1 : 0, blinkPhase ? 1 : 0);
    const pixels = new ImageData(new Uint8ClampedArray(pc.HEAPU8.buffer, at, pictureWidth * kHeight * 4),
                                 pictureWidth, kHeight);
    if (multiple === 1) {
      context.putImageData(pixels, 0, 0);
      return;
    }
    pictureContext.putImageData(pixels, 0, 0);
    if (multiple > 1) {
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, 0, 0, canvas.width, canvas.height);
      return;
    }
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(picture, 0, 0, enlarged.width, enlarged.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    context.drawImage(enlarged, 0, 0, canvas.width, canvas.height);
  }

  function rowText(cells, r) {
    let text = '';
    for (let c = 0; c < kCols; ++c) text += String.fromCharCode(unicode[cells[(r * kCols + c) * 2]]);
    return text;
  }

  function present() {
    if (!unicode) {
      unicode = pc.HEAPU16.subarray(pc._zine80_cp437() / 2, pc._zine80_cp437() / 2 + 256);
      // The first screen of this run: its PC's picture may be another width.
      if (pictureWidth !== pc._zine80_picture_width()) {
        pictureWidth = pc._zine80_picture_width();
        picture.width = pictureWidth;
        if (!screen.hidden) fit();
      }
    }
    draw();
    if (firstScreenMs === null) firstScreenMs = performance.now();
    if (keyAtMs !== null) {
      repaintsMs.push(performance.now() - keyAtMs);
      keyAtMs = null;
    }
    const cells = cellsView();
    for (let r = 0; r < kRows; ++r) {
      const text = rowText(cells, r);
      if (rows[r].textContent === text) continue;
      rows[r].textContent = text;
      // A row of box, block and shade characters only is a picture.
      if (kDrawingRow.test(text)) rows[r].setAttribute('aria-hidden', 'true');
      else rows[r].removeAttribute('aria-hidden');
    }
    heedViewer(cells);
    if (screen.hidden) {
      damagedNotice.hidden = true;
      screen.hidden = false;
      fit();
      const titleRow = pc._zine80_title_row();
      const title = titleRow >= 0 ? rowText(cells, titleRow).trim() : '';
      if (title) {
        document.title = title;
        textLayer.setAttribute('aria-label', title);
      }
      textLayer.focus({preventScroll: true});
      keysPanel.querySelector('[data-key="p"]').hidden = pc._zine80_print_rights() === 0;
      setTimeout(makeIssuePrint, 0);
    }
  }

  // What the viewer told with this screen: the cells of the links' digits,
  // and what its status row does. The live region tells the messages and
  // questions, not the help bar; while the row asks, the soft keyboard's
  // field has the focus.
  function heedViewer(cells) {
    const at = pc._zine80_link_cells() / 2;
    linkCells = Array.from(pc.HEAPU16.subarray(at, at + pc._zine80_link_cell_count()));
    showHand();
    const status = pc._zine80_status_row();
    statusUse = status & 0xff;
    statusColumns = status >> 8;
    const message = statusUse === kHelpBar ? '' : rowText(cells, kRows - 1).slice(0, statusColumns).trim();
    if (said.textContent !== message) said.textContent = message;
    const asking = statusUse === kQuestion || statusUse === kField;
    if (asking && coarse.matches && document.activeElement !== field) {
      field.focus({preventScroll: true});
    } else if (!asking && document.activeElement === field) {
      textLayer.focus({preventScroll: true});
    }
  }

  // The hand over a link's digit, and only there.
  function showHand() {
    const onLink = pointerCell !== null && !ended && linkCells.includes(pointerCell.row * kCols + pointerCell.col);
    textLayer.style.cursor = onLink ? 'pointer' : '';
  }

  setInterval(() => {
    ++blinkTick;
    if (!pc || ended || holdVisible) return;
    if ((pc._zine80_cursor() & 0x10000) || anyBlinking(cellsView())) draw();
  }, kBlinkTickMs);

  // --- Waits -----------------------------------------------------------------

  // One turn of the browser's event loop by a message: timers in a
  // background tab may be slowed to once a second, messages are not.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => turns.shift()();

  function wait(ms) {
    return new Promise((resolve) => {
      if (ms === 0) {
        turns.push(resolve);
        channel.port2.postMessage(0);
        return;
      }
      wake = resolve;
      waitingForKey = ms < 0;
      if (ms > 0) {
        wakeTimer = setTimeout(() => {
          wake = null;
          resolve();
        }, ms);
      }
    });
  }

  function keyArrived() {
    if (!wake) return;
    const resolve = wake;
    wake = null;
    waitingForKey = false;
    clearTimeout(wakeTimer);
    resolve();
  }

  // --- Sound, files, printing ------------------------------------------------

  function bell() {
    ++bells;
    // Browsers allow sound only after a key or a click. The sound device
    // is opened at the first bell, not at the first key, which it would
    // hold up by tens of milliseconds.
    if (!gestured || !window.AudioContext) return;
    if (!audio) audio = new AudioContext();
    const tone = audio.createOscillator(), gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    gain.gain.value = 0.08;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The ESC/P stream as pages: ESC C n sets the page length in lines, ESC E
  // and ESC F bold, ESC 4 and ESC 5 italic, ESC - 1/0 underline, a form feed
  // starts a new page.
  function renderPrintout(bytes, into, glyphs) {
    into.textContent = '';
    let lines = 66, bold = false, italic = false, underline = false;
    let page = null, run = null;
    const pages = [];
    const newPage = () => {
      page = document.createElement('div');
      page.className = 'page';
      into.appendChild(page);
      pages.push(page);
      run = null;
    };
    const put = (text) => {
      const style = (bold ? ' bold' : '') + (italic ? ' italic' : '') + (underline ? ' underline' : '');
      if (!run || run.dataset.style !== style) {
        run = document.createElement('span');
        run.dataset.style = style;
        if (style) run.className = style.trim();
        page.appendChild(run);
      }
      run.textContent += text;
    };
    newPage();
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === 0x1b && i + 1 < bytes.length) {
        const command = String.fromCharCode(bytes[++i]);
        if (command === 'C' && i + 1 < bytes.length) lines = bytes[++i] || lines;
        else if (command === 'E') bold = true;
        else if (command === 'F') bold = false;
        else if (command === '4') italic = true;
        else if (command === '5') italic = false;
        else if (command === '-' && i + 1 < bytes.length) {
          const on = bytes[++i];
          underline = on === 1 || on === 0x31;
        }
        run = null;
      } else if (b === 0x0c) {
        newPage();
      } else if (b === 0x0a) {
        put('\n');
      } else if (b !== 0x0d) {
        put(String.fromCharCode(glyphs[b]));
      }
    }
    for (const p of pages) p.style.height = (lines / 6) + 'in';
    return pages.length;
  }

  function printed(bytes) {
    const count = renderPrintout(bytes, printout, unicode);
    if (prnUrl) URL.revokeObjectURL(prnUrl);
    prnUrl = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    printedLine.textContent = 'Printed ' + count + (count === 1 ? ' page' : ' pages') + ' \u2014 ';
    const link = document.createElement('a');
    link.href = prnUrl;
    link.download = 'zine80.prn';
    link.textContent = 'the printer\u2019s bytes (.prn)';
    printedLine.appendChild(link);
    printedLine.hidden = false;
    // The dialogue opens once the run is over and the PC waits again; it
    // prints this run's pages, not the issue's of the browser's own print.
    setTimeout(() => {
      document.body.classList.add('p-run');
      window.print();
    }, 0);
  }
  window.addEventListener('afterprint', () => document.body.classList.remove('p-run'));

  // The browser's own print (its menu, Ctrl+P) prints the issue as the P
  // key's run gives it with page length 66 and no pause, whatever an earlier
  // run chose: a second instance of the program makes those pages once,
  // after the first screen, with those keys and nothing shown.
  let issuePrintMade = false;
  function makeIssuePrint() {
    if (issuePrintMade || !pc) return;
    issuePrintMade = true;
    const rights = pc._zine80_print_rights();
    if (rights === 0) {
      const page = document.createElement('div');
      page.className = 'page';
      page.textContent = '\n\n\n' + document.title + '\n\nThis issue may not be printed: its header ' +
                         'allows no printing.';
      issuePrint.textContent = '';
      issuePrint.appendChild(page);
      return;
    }
    // P, the printer when a file may be chosen too, page length 66 (the
    // field's first value) with Enter, no pause.
    const keys = (rights === 2 ? ['p', 'p'] : ['p']).concat(['Enter', 'n']);
    const printer = {
      zine80CommandTail: () => '',
      zine80StartLine: () => 0,
      zine80Adapter: () => 0,
      zine80Place: () => {},
      zine80Present: () => {},
      zine80Bell: () => {},
      zine80Save: () => {},
      zine80Print: (bytes) => renderPrintout(bytes, issuePrint, printer.HEAPU16.subarray(
          printer._zine80_cp437() / 2, printer._zine80_cp437() / 2 + 256)),
      zine80Wait: (ms) => new Promise((resolve) => {
        if (ms < 0) {
          // At each wait for a key the next one; after the last, none.
          if (keys.length > 0) {
            sendKey(printer, keys.shift(), 0);
            resolve();
          }
        } else if (ms === 0) {
          turns.push(resolve);
          channel.port2.postMessage(0);
        } else {
          setTimeout(resolve, ms);
        }
      }),
      zine80Ended: () => {},
      zine80Refused: () => {},
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => done(instance, wasmModule));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    createZine80(printer);
  }

  // --- Starting and ending ---------------------------------------------------

  // The address's fragment: the command line's word (issue.html#7), a body
  // line (#L120), or both (#7,L120). L with no number, L0 or anything not a
  // number after the L: the top. Before them the adapter may stand: #cga,
  // #mono, #cga,7,L120 (none: the VGA).
  function readAddress() {
    let text = location.hash.replace(/^#/, '');
    try {
      text = decodeURIComponent(text);
    } catch (e) {
    }
    const named = /^(cga|mono)(?:,|$)/.exec(text);
    const adapter = named ? named[1] : '';
    if (named) text = text.slice(named[0].length);
    const place = /^(?:([^,]*),)?L([^,]*)$/.exec(text);
    if (!place) return {adapter, words: text.slice(0, 200), line: 0};
    const line = /^[0-9]+$/.test(place[2]) ? Math.min(Number(place[2]), 65535) : 0;
    return {adapter, words: (place[1] || '').slice(0, 200), line};
  }

  function addressOf(line, words) {
    return '#' + (address.adapter ? address.adapter + ',' : '') + (words ? encodeURIComponent(words) + ',' : '') +
           'L' + line;
  }

  // The address names the top line: at most twice a second (browsers limit
  // replaceState), and at once when the page is hidden.
  function writeAddress() {
    clearTimeout(addressTimer);
    addressTimer = 0;
    if (!placeTold) return;
    const wanted = addressOf(topLine, address.words);
    addressAt = performance.now();
    if (location.hash !== wanted) history.replaceState({zine80: historyIndex}, '', wanted);
  }
  function addressSoon() {
    if (addressTimer) return;
    addressTimer = setTimeout(writeAddress, Math.max(0, addressAt + kAddressEveryMs - performance.now()));
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') writeAddress();
  });
  window.addEventListener('pagehide', writeAddress);

  // The viewer tells the top line after each key, and a link followed at
  // once: each link followed is an entry of the browser's history.
  function placeShown(line, followed) {
    if (followed) {
      // The entry the link leaves keeps the place it was left at.
      if (addressTimer) writeAddress();
      topLine = line;
      placeTold = true;
      ++historyIndex;
      history.pushState({zine80: historyIndex}, '', addressOf(line, address.words));
      addressAt = performance.now();
    } else {
      topLine = line;
      placeTold = true;
      addressSoon();
    }
  }

  // The browser's Back and Forward: events for the viewer, with the line the
  // address names; on the closed screen, the issue starts again there.
  window.addEventListener('popstate', (event) => {
    // An entry without our state is new (an address typed, a link to a
    // place): it is gone to as Forward goes, and numbered after this one.
    const known = event.state && typeof event.state.zine80 === 'number';
    const index = known ? event.state.zine80 : historyIndex + 1;
    if (!known) history.replaceState({zine80: index}, '', location.href);
    const back = index < historyIndex;
    historyIndex = index;
    const named = readAddress();
    // Another adapter is another PC: the page starts again at that address.
    if (named.adapter !== address.adapter) {
      location.reload();
      return;
    }
    if (!pc || ended) {
      if (refusal.hidden && pc) restart(named.line, named.words);
      return;
    }
    if (pc._zine80_history(back ? 1 : 0, named.line)) keyArrived();
  });

  function start() {
    ended = false;
    placeTold = false;
    closedLine.hidden = true;
    closedLine.textContent = kClosedText;
    // The object given is the instance's Module: the PC calls back into it
    // while it starts, before the promise settles.
    const instance = {
      zine80CommandTail: () => address.words,
      zine80StartLine: () => startLine,
      zine80Adapter: () => kAdapters[address.adapter] || 0,
      zine80Place: placeShown,
      zine80Present: present,
      zine80Bell: bell,
      zine80Save: download,
      zine80Print: printed,
      zine80Wait: wait,
      zine80Ended: () => {
        ended = true;
        present();
        writeAddress();
        closedLine.hidden = false;
        // Ended before any page was shown: the colour word was refused. The
        // same place with the issue's own colours is a link away.
        if (!placeTold && address.words) {
          const link = document.createElement('a');
          link.href = addressOf(startLine, '');
          link.textContent = 'Open the issue here in its own colours.';
          closedLine.textContent = 'The issue is closed. ';
          closedLine.appendChild(link);
        }
      },
      zine80Refused: (message) => {
        ended = true;
        damagedNotice.hidden = true;
        screen.hidden = true;
        refusal.textContent = 'zine80: ' + message;
        refusal.hidden = false;
      },
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasmModule, imports).then((instance) => done(instance, wasmModule));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
    };
    pc = instance;
    unicode = null;
    createZine80(instance);
  }

  // Starts the issue again at `line` (the place where it was closed).
  function restart(line, words) {
    pc = null;
    wake = null;
    startLine = line;
    address.words = words;
    start();
  }

  // --- Input -----------------------------------------------------------------

  // Hands a keydown to an instance: true when it becomes one of the reader's
  // keys. The raw export answers at once, even while the program waits
  // (a ccall would give a Promise then).
  const keyText = new TextEncoder();
  function sendKey(instance, key, modifiers) {
    const bytes = keyText.encode(key);
    if (bytes.length >= 64) return false;
    const at = instance._zine80_key_text();
    instance.HEAPU8.set(bytes, at);
    instance.HEAPU8[at + bytes.length] = 0;
    return instance._zine80_key(modifiers) !== 0;
  }

  function firstGesture() {
    gestured = true;
  }

  window.addEventListener('keydown', (event) => {
    firstGesture();
    if (ended) {
      // Enter and Space start the issue again where it was closed; every
      // other key keeps its browser action.
      if (!refusal.hidden || !pc || (event.key !== 'Enter' && event.key !== ' ')) return;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      event.preventDefault();
      restart(topLine, address.words);
      return;
    }
    // A focused on-screen key takes its own Enter and Space (it types its key).
    if (keysPanel.contains(event.target)) return;
    if (!pc || !pc._zine80_key || event.isComposing) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.metaKey ? 8 : 0);
    if (sendKey(pc, event.key, modifiers)) {
      event.preventDefault();
      keyAtMs = event.timeStamp;
      printedLine.hidden = true;  // the print run's line stands until the next key
      keyArrived();
    }
  });

  function cellAt(event) {
    const box = canvas.getBoundingClientRect();
    return {
      col: Math.floor((event.clientX - box.left) / box.width * kCols),
      row: Math.floor((event.clientY - box.top) / box.height * kRows),
    };
  }

  // A tap within one cell of a link's digit is taken for that digit: the
  // nearest, and at equal distance the first in reading order.
  function tappedCell(event) {
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) / box.width * kCols;
    const y = (event.clientY - box.top) / box.height * kRows;
    let best = null, bestDistance = Infinity;
    for (const cell of linkCells) {
      const col = cell % kCols, row = Math.floor(cell / kCols);
      const dx = Math.max(col - x, 0, x - (col + 1)), dy = Math.max(row - y, 0, y - (row + 1));
      if (dx > 1 || dy > 1) continue;
      const distance = Math.hypot(x - (col + 0.5), y - (row + 0.5));
      if (distance < bestDistance) {
        best = {col, row};
        bestDistance = distance;
      }
    }
    return best || {col: Math.floor(x), row: Math.floor(y)};
  }

  document.addEventListener('pointerdown', (event) => {
    lastPointer = event.pointerType || 'mouse';
  }, true);

  document.addEventListener('click', (event) => {
    firstGesture();
    if (!pc || !screen.contains(event.target)) return;
    if (ended) {
      // A click or a tap on the closed screen starts the issue again there.
      if (refusal.hidden) restart(topLine, address.words);
      return;
    }
    if (String(window.getSelection()).length > 0) return;  // the end of a selection
    // The click goes to the viewer, which alone knows what it means there.
    const cell = lastPointer === 'touch' ? tappedCell(event) : cellAt(event);
    if (pc._zine80_click(cell.col, cell.row)) keyArrived();
  });

  textLayer.addEventListener('mousemove', (event) => {
    pointerCell = cellAt(event);
    showHand();
  });
  textLayer.addEventListener('mouseleave', () => {
    pointerCell = null;
    showHand();
  });

  // The on-screen keys: each types its key, as the keyboard's would.
  for (const button of keysPanel.querySelectorAll('button')) {
    button.addEventListener('click', (event) => {
      event.preventDefault();
      firstGesture();
      if (!pc || ended) return;
      // Find and Print ask at once: the soft keyboard's field takes the
      // focus now, while the tap still counts as the user's.
      if (button.dataset.asks) field.focus({preventScroll: true});
      if (sendKey(pc, button.dataset.key, 0)) {
        keyAtMs = event.timeStamp;
        printedLine.hidden = true;
        keyArrived();
      }
    });
  }

  // The soft keyboard: its characters reach the reader as typed keys; its
  // Backspace, Enter and Esc come as keydowns, handled above.
  field.addEventListener('input', () => {
    const text = field.value;
    field.value = '';
    if (!pc || ended) return;
    let taken = false;
    for (const ch of text) taken = sendKey(pc, ch, 0) || taken;
    if (taken) keyArrived();
  });

  let wheelPixels = 0;
  window.addEventListener('wheel', (event) => {
    if (!pc || ended) return;
    event.preventDefault();
    let notches = 0;
    if (event.deltaMode === 0) {
      wheelPixels += event.deltaY;
      notches = Math.trunc(wheelPixels / kWheelNotch);
      wheelPixels -= notches * kWheelNotch;
    } else {
      notches = Math.sign(event.deltaY);
    }
    if (notches !== 0) {
      pc._zine80_scroll(notches * kLinesPerNotch);
      keyArrived();
    }
  }, {passive: false});

  let swipeY = null;
  screen.addEventListener('touchstart', (event) => {
    swipeY = event.touches.length === 1 ? event.touches[0].clientY : null;
  }, {passive: true});
  // At zoom 1 a one-finger swipe scrolls the text; zoomed in, it pans the
  // page as the browser does (and two fingers pinch).
  const zoomedIn = () => window.visualViewport !== undefined && window.visualViewport.scale > 1.01;
  screen.addEventListener('touchmove', (event) => {
    if (swipeY === null || !pc || ended || zoomedIn()) return;
    event.preventDefault();
    const lineHeight = canvas.getBoundingClientRect().height / kRows;
    const lines = Math.trunc((swipeY - event.touches[0].clientY) / lineHeight);
    if (lines !== 0) {
      swipeY -= lines * lineHeight;
      pc._zine80_scroll(lines);
      keyArrived();
    }
  }, {passive: false});

  window.addEventListener('resize', () => {
    if (!screen.hidden) fit();
  });
  coarse.addEventListener('change', () => {
    if (!screen.hidden) fit();
  });
  // A new device pixel ratio (the browser's zoom, another monitor) without
  // a new window size.
  function watchRatio() {
    matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', () => {
      if (!screen.hidden) fit();
      watchRatio();
    }, {once: true});
  }
  watchRatio();

  // For the page's tests only: hold the cursor and blinking text in their
  // visible phase, and read the cells. No key reaches this.
  Object.defineProperty(window, 'zine80Test', {
    value: Object.freeze({
      holdVisible: (on) => {
        holdVisible = !!on;
        if (pc) draw();
      },
      cells: () => (pc ? Array.from(cellsView()) : null),
      // The PC's picture, one pixel a dot, RGBA: {width, height, pixels}.
      picture: () => {
        if (!pc) return null;
        const at = pc._zine80_render(holdVisible || (blinkTick & 1) === 0 ? 1 : 0,
                                     holdVisible || (blinkTick & 2) === 0 ? 1 : 0);
        return {width: pictureWidth, height: kHeight,
                pixels: pc.HEAPU8.slice(at, at + pictureWidth * kHeight * 4)};
      },
      ended: () => ended,
      linkCells: () => linkCells.slice(),
      bells: () => bells,
      // Waiting for a key with none queued, or ended.
      idle: () => ended || waitingForKey,
      // What make bench reads: milliseconds from the page's start to its
      // first screen, from each key to its picture, and the wasm memory.
      figures: () => ({firstScreenMs, repaintsMs: repaintsMs.slice(),
                       wasmBytes: pc ? pc.HEAPU8.buffer.byteLength : 0}),
      // The screen as zine80-sim --dump cells prints it.
      dump: () => {
        const cells = cellsView();
        const lines = [];
        for (let r = 0; r < kRows; ++r) lines.push(rowText(cells, r));
        for (let r = 0; r < kRows; ++r) {
          let hex = '';
          for (let c = 0; c < kCols; ++c) {
            hex += cells[(r * kCols + c) * 2 + 1].toString(16).toUpperCase().padStart(2, '0');
          }
          lines.push(hex);
        }
        const cursor = pc._zine80_cursor(), at = cursor & 0xffff;
        lines.push('cursor ' + (at % kCols + 1) + ' ' + (Math.floor(at / kCols) + 1) +
                   (cursor & 0x10000 ? ' shown' : ' hidden'));
        lines.push(pc._zine80_blink_enabled() ? 'bit7 blink' : 'bit7 bright');
        return lines.join('\n');
      },
    }),
  });

  // --- The page's own check --------------------------------------------------

  const crcTable = new Int32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c;
  }
  function crc32(bytes) {
    let crc = -1;
    for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return ((crc ^ -1) >>> 0).toString(16).padStart(8, '0');
  }

  // The notice that the page is damaged stands in the page from the start;
  // it goes only once the program starts. Here, what failed goes beside it.
  function damaged(what) {
    damage.textContent = what;
    damage.hidden = false;
  }

  // The wasm stands base64 in the page, outside the script, so that the
  // builder can pack an issue into it without touching the script's hash;
  // the builder records its CRC-32 and its document block's beside it.
  function checkedWasm() {
    const kBlockSize = 63011;
    let check = null;
    try {
      check = JSON.parse(document.getElementById('zine80-check').textContent);
    } catch (error) {
      damaged('Its checksums cannot be read (' + error.message + ').');
      return null;
    }
    const text = document.getElementById('zine80-wasm').textContent.replace(/\s+/g, '');
    const bad = text.search(/[^A-Za-z0-9+/=]/);
    if (bad >= 0 || text.length % 4 !== 0) {
      damaged(bad >= 0 ? 'Its program text has a character that is not base64 (U+' +
                  text.charCodeAt(bad).toString(16).toUpperCase().padStart(4, '0') + ' at ' + bad + ').'
                       : 'Its program text is cut short.');
      return null;
    }
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    const at = check.documentOffset;
    // The whole WebAssembly's checksum covers the text too: a changed
    // text byte is told as such.
    if (!(at >= 0 && at + kBlockSize <= bytes.length) ||
        crc32(bytes.subarray(at, at + kBlockSize)) !== check.documentCrc32) {
      damaged('The issue\u2019s text does not match its checksum.');
      return null;
    }
    if (crc32(bytes) !== check.wasmCrc32) {
      damaged('The program does not match its checksum.');
      return null;
    }
    return bytes;
  }

  const kClosedText = closedLine.textContent;
  address = readAddress();
  startLine = address.line;
  // A reload keeps the entry's index among this page's entries.
  if (history.state && typeof history.state.zine80 === 'number') historyIndex = history.state.zine80;
  else history.replaceState({zine80: 0}, '', location.href);
  const bytes = checkedWasm();
  if (bytes) {
    WebAssembly.compile(bytes).then((compiled) => {
      wasmModule = compiled;
      start();
    }, (error) => {
      // The bytes are whole: the browser cannot run them.
      damagedNotice.hidden = true;
      refusal.textContent = 'zine80: this browser cannot run the page: ' + error;
      refusal.hidden = false;
    });
  }
})();
