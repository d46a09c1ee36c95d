// The page around the web PC: it draws what the PC shows, queues the key
// events for it, and does the browser's part of saving, printing and the
// bell. What a key means is decided in the PC (dom_keys.cpp), not here.
'use strict';
(() => {
  const kWidth = 720, kHeight = 400, kCols = 80, kRows = 25;
  const kCellWidth = kWidth / kCols, kCellHeight = kHeight / kRows;
  const kBlinkTickMs = 229;  // the VGA cursor's half period: 16 frames at 70 Hz
  const kWheelNotch = 100;   // pixels of a wheel's notch
  const kLinesPerNotch = 3;

  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d', {alpha: false});
  const textLayer = document.getElementById('text');
  const closedLine = document.getElementById('closed');
  const printedLine = document.getElementById('printed');
  const refusal = document.getElementById('refusal');
  const printout = document.getElementById('printout');

  let wasmModule = null;  // compiled once; every start is a new instance
  let pc = null;          // the running instance
  let ended = false;
  let wake = null, wakeTimer = 0, waitingForKey = false;
  let blinkTick = 0, holdVisible = false;
  let unicode = null;
  let firstScreenMs = null, keyAtMs = null;
  const repaintsMs = [];  // key event to the new picture on the canvas, for make bench
  let audio = null;
  let bells = 0;  // rung so far, heard or not (for the page's tests)
  let prnUrl = null;
  const rows = [];

  // --- Screen ----------------------------------------------------------------

  for (let r = 0; r < kRows; ++r) {
    const row = document.createElement('div');
    row.style.height = kCellHeight + 'px';
    if (r === kRows - 1) row.setAttribute('aria-live', 'polite');
    textLayer.appendChild(row);
    rows.push(row);
  }

  // The largest whole number of device pixels per dot that fits, or a smooth
  // shrink below 720 x 400.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const w = window.innerWidth, h = window.innerHeight;
    let scale = Math.floor(Math.min(w * ratio / kWidth, h * ratio / kHeight)) / ratio;
    const smooth = scale * ratio < 1;
    if (smooth) scale = Math.min(w / kWidth, h / kHeight);
    screen.classList.toggle('smooth', smooth);
    screen.style.width = kWidth * scale + 'px';
    screen.style.height = kHeight * scale + 'px';
    // The text layer's rows match the cells: a monospace font stretched to
    // 80 columns.
    const fontPx = kCellHeight * scale * 0.8;
    textLayer.style.fontSize = fontPx + 'px';
    const probe = rows[0];
    const saved = probe.textContent;
    probe.style.transform = '';
    probe.textContent = 'M'.repeat(kCols);
    const natural = probe.scrollWidth || kCols * fontPx * 0.6;
    probe.textContent = saved;
    for (const row of rows) {
      row.style.height = kCellHeight * scale + 'px';
      row.style.lineHeight = kCellHeight * scale + 'px';
      row.style.transform = 'scaleX(' + (kWidth * scale / natural) + ')';
    }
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
    const pixels = new Uint8ClampedArray(pc.HEAPU8.buffer, at, kWidth * kHeight * 4);
    context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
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
      if (rows[r].textContent !== text) rows[r].textContent = text;
    }
    if (screen.hidden) {
      screen.hidden = false;
      fit();
      const title = rowText(cells, 0).trim();
      if (title) document.title = title;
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
    if (!audio) return;  // browsers allow sound only after a key or a click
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
  function renderPrintout(bytes) {
    printout.textContent = '';
    let lines = 66, bold = false, italic = false, underline = false;
    let page = null, run = null;
    const pages = [];
    const newPage = () => {
      page = document.createElement('div');
      page.className = 'page';
      printout.appendChild(page);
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
        put(String.fromCharCode(unicode[b]));
      }
    }
    for (const p of pages) p.style.height = (lines / 6) + 'in';
    return pages.length;
  }

  function printed(bytes) {
    const count = renderPrintout(bytes);
    if (prnUrl) URL.revokeObjectURL(prnUrl);
    prnUrl = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    printedLine.textContent = 'Printed ' + count + (count === 1 ? ' page' : ' pages') + ' \u2014 ';
    const link = document.createElement('a');
    link.href = prnUrl;
    link.download = 'zine80.prn';
    link.textContent = 'the printer\u2019s bytes (.prn)';
    printedLine.appendChild(link);
    printedLine.hidden = false;
    // The dialogue opens once the run is over and the PC waits again.
    setTimeout(() => window.print(), 0);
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

  function firstGesture() {
    if (!audio && window.AudioContext) audio = new AudioContext();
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
    if (!pc) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                      (event.metaKey ? 8 : 0);
    if (pc.ccall('zine80_key', 'number', ['string', 'number'], [event.key, modifiers])) {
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

  // The wasm stands base64 in the page, outside the script, so that the
  // builder can pack an issue into it without touching the script's hash.
  const text = document.getElementById('zine80-wasm').textContent.trim();
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  WebAssembly.compile(bytes).then((compiled) => {
    wasmModule = compiled;
    start();
  }, (error) => {
    refusal.textContent = 'zine80: this browser cannot run the page: ' + error;
    refusal.hidden = false;
  });
})();
