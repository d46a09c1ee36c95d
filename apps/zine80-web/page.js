// The page around the web PC: it draws what the PC shows, queues the key
// events for it, and does the browser's part of saving, printing and the
// bell. What a key means is decided in the PC (dom_keys.cpp), not here.
'use strict';
(() => {
  const kWidth = 720, kHeight = 400, kCols = 80, kRows = 25;
  const kBlinkTickMs = 229;  // the VGA cursor's half period: 16 frames at 70 Hz
  const kWheelNotch = 100;   // pixels of a wheel's notch
  const kLinesPerNotch = 3;
  const kDrawingRow = /^[ \u2500-\u259f]*[\u2500-\u259f][ \u2500-\u259f]*$/;
  // The status row's key help, as the viewer writes it (the line number follows).
  const kHelpBar = /"F"ind, .*"R"epeat, .*PgUp\/PgDn, Hm\/End, Esc to exit, L:/;
  // What a question or a field leaves standing of it.
  const kHelpTail = /\s*("R"epeat, )?(\u2191\/\u2193, )?PgUp\/PgDn, Hm\/End, Esc to exit, L:\s*\d*\s*$/;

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
  // The picture as the PC draws it; the canvas shows it scaled to its box.
  const picture = document.createElement('canvas');
  picture.width = kWidth;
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
  // pixels one for one: at a whole multiple of the picture it is drawn
  // nearest-neighbour; between them the picture is enlarged
  // nearest-neighbour to the next whole multiple and reduced from there with
  // smoothing, which blends at most one device pixel at each dot's edge.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = document.documentElement.clientWidth, h = document.documentElement.clientHeight;
    const fill = Math.min(w / kWidth, h / kHeight);
    const deviceW = Math.max(1, Math.round(kWidth * fill * ratio));
    const deviceH = Math.max(1, Math.round(kHeight * fill * ratio));
    const boxW = deviceW / ratio, boxH = deviceH / ratio;
    // Whole device pixels from the window's corner, so that none is resampled.
    screen.style.left = Math.floor((w * ratio - deviceW) / 2) / ratio + 'px';
    screen.style.top = Math.floor((h * ratio - deviceH) / 2) / ratio + 'px';
    screen.style.width = boxW + 'px';
    screen.style.height = boxH + 'px';
    if (canvas.width !== deviceW || canvas.height !== deviceH) {
      canvas.width = deviceW;
      canvas.height = deviceH;
    }
    multiple = deviceW % kWidth === 0 && deviceH === deviceW / kWidth * kHeight ? deviceW / kWidth : 0;
    enlargeBy = Math.max(Math.ceil(deviceW / kWidth), Math.ceil(deviceH / kHeight));
    if (multiple === 0 && (enlarged.width !== kWidth * enlargeBy || enlarged.height !== kHeight * enlargeBy)) {
      enlarged.width = kWidth * enlargeBy;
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
    const pixels = new ImageData(new Uint8ClampedArray(pc.HEAPU8.buffer, at, kWidth * kHeight * 4),
                                 kWidth, kHeight);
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
    if (!unicode) unicode = pc.HEAPU16.subarray(pc._zine80_cp437() / 2, pc._zine80_cp437() / 2 + 256);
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
      if (r === kRows - 1) {
        // The live region tells the messages and questions of the status
        // row, not its help bar.
        const message = kHelpBar.test(text) ? '' : text.replace(kHelpTail, '').trim();
        if (said.textContent !== message) said.textContent = message;
      }
    }
    if (screen.hidden) {
      damagedNotice.hidden = true;
      screen.hidden = false;
      fit();
      const title = rowText(cells, 0).trim();
      if (title) {
        document.title = title;
        textLayer.setAttribute('aria-label', title);
      }
      textLayer.focus({preventScroll: true});
      setTimeout(makeIssuePrint, 0);
    }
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

  function commandTail() {
    // issue.html#7: the address's fragment is the command line's word.
    let tail = location.hash.replace(/^#/, '');
    try {
      tail = decodeURIComponent(tail);
    } catch (e) {
    }
    return tail.slice(0, 200);
  }

  function start() {
    ended = false;
    closedLine.hidden = true;
    // The object given is the instance's Module: the PC calls back into it
    // while it starts, before the promise settles.
    const instance = {
      zine80CommandTail: commandTail,
      zine80Present: present,
      zine80Bell: bell,
      zine80Save: download,
      zine80Print: printed,
      zine80Wait: wait,
      zine80Ended: () => {
        ended = true;
        present();
        closedLine.hidden = false;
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

  function restart() {
    pc = null;
    wake = null;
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
      if (!refusal.hidden) return;
      if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
      event.preventDefault();
      restart();
      return;
    }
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

  document.addEventListener('click', (event) => {
    firstGesture();
    if (ended) {
      if (refusal.hidden && event.target.tagName !== 'A') restart();
      return;
    }
    if (!pc || !screen.contains(event.target)) return;
    if (String(window.getSelection()).length > 0) return;  // the end of a selection
    const cell = cellAt(event);
    if (pc._zine80_click(cell.col, cell.row)) keyArrived();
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
  screen.addEventListener('touchmove', (event) => {
    if (swipeY === null || !pc || ended) return;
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
      ended: () => ended,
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
