"""Headless chromium driven over the DevTools protocol on a pipe
(--remote-debugging-pipe): the standard library only. Every wait has a
timeout."""
import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


# The page's canvas as base64 RGBA bytes, in one string for any browser.
CANVAS_PIXELS = (
    "(() => { const c = document.getElementById('canvas');"
    " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
    " let s = ''; for (let i = 0; i < d.length; i += 0x8000)"
    " s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000)); return btoa(s); })()")


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    def __init__(self, width=720, height=400, scale=1):
        self.profile = tempfile.mkdtemp(prefix="zine80-chromium-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.mkdir(self.downloads)
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        # The browser reads commands from fd 3 and writes answers to fd 4.
        def arrange():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)
        chromium = find_chromium()
        if chromium is None:
            raise BrowserError("no chromium found")
        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--remote-debugging-pipe",
             "--user-data-dir=" + self.profile, "--no-first-run", "--no-default-browser-check",
             "--disable-gpu", "--disable-extensions", "--mute-audio", "--allow-file-access-from-files",
             "about:blank"],
            preexec_fn=arrange, pass_fds=(3, 4),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next_id = 0
        self.events = []
        self.session = None
        self.width, self.height, self.scale = width, height, scale
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        page = [t for t in targets if t["type"] == "page"][0]
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"], "flatten": True},
                                 session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")
        self.call("Browser.setDownloadBehavior",
                  {"behavior": "allow", "downloadPath": self.downloads, "eventsEnabled": True},
                  session=False)
        self.set_viewport(width, height, scale)

    def close(self):
        try:
            self.call("Browser.close", session=False, timeout=5)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    # --- Protocol ------------------------------------------------------------

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if ready:
                chunk = os.read(self._from_browser, 1 << 20)
                if not chunk:
                    raise BrowserError("the browser closed its pipe")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=True, timeout=20):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise BrowserError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def pump(self, seconds):
        """Collects events for `seconds`."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self.events.append(self._read_message(deadline))
        except BrowserError as error:
            if "in time" not in str(error):
                raise

    def wait_event(self, method, timeout=20, where=lambda e: True):
        deadline = time.monotonic() + timeout
        for e in self.events:
            if e.get("method") == method and where(e):
                return e
        while True:
            e = self._read_message(deadline)
            self.events.append(e)
            if e.get("method") == method and where(e):
                return e

    # --- Page ----------------------------------------------------------------

    def set_viewport(self, width, height, scale=1):
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    def set_phone(self, width, height, scale=3):
        """A phone's screen: a mobile viewport, touch events and a coarse pointer."""
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def set_desktop(self, width, height, scale=1):
        self.call("Emulation.setTouchEmulationEnabled", {"enabled": False})
        self.set_viewport(width, height, scale)

    def touch(self, kind, points):
        self.call("Input.dispatchTouchEvent",
                  {"type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def tap(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def drag(self, x, y, dx, dy, steps=10):
        """A one-finger drag from (x, y) by (dx, dy)."""
        for step in range(steps + 1):
            self.touch("touchStart" if step == 0 else "touchMove",
                       [(x + dx * step / steps, y + dy * step / steps)])
            self.pump(0.02)
        self.touch("touchEnd", [])
        self.pump(0.3)

    def insert_text(self, text):
        """Text as a soft keyboard gives it: input, no key events."""
        self.call("Input.insertText", {"text": text})

    def move_mouse(self, x, y):
        self.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def open(self, url, timeout=20, ready=True):
        # By way of a blank page: a new fragment alone would not load the page again.
        for target in ("about:blank", url):
            self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
            self.call("Page.navigate", {"url": target})
            self.wait_event("Page.loadEventFired", timeout)
        if not ready:  # a page that may never run its script
            return
        self.wait_for("window.zine80Test !== undefined && document.readyState === 'complete'",
                      timeout)

    def evaluate(self, expression, timeout=20):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                 "awaitPromise": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20):
        deadline = time.monotonic() + timeout
        while True:
            if self.evaluate(f"!!({expression})"):
                return
            if time.monotonic() > deadline:
                raise BrowserError(f"timed out waiting for {expression}")
            time.sleep(0.01)

    def key(self, key, code="", modifiers=0, text=None, vk=None):
        """One key press: modifiers 1 Alt, 2 Ctrl, 4 Meta, 8 Shift (the protocol's bits);
        vk, the Windows key code, for a key whose browser action is wanted (Tab)."""
        params = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                  "modifiers": modifiers}
        if text:
            params["text"] = text
        if vk is not None:
            params["windowsVirtualKeyCode"] = vk
        self.call("Input.dispatchKeyEvent", params)
        up = {"type": "keyUp", "key": key, "code": code, "modifiers": modifiers}
        if vk is not None:
            up["windowsVirtualKeyCode"] = vk
        self.call("Input.dispatchKeyEvent", up)

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def double_click(self, x, y):
        for count in (1, 2):
            for kind in ("mousePressed", "mouseReleased"):
                self.call("Input.dispatchMouseEvent",
                          {"type": kind, "x": x, "y": y, "button": "left", "clickCount": count})

    def print_to_pdf(self):
        """The page as the browser's own print gives it, as PDF bytes."""
        data = self.call("Page.printToPDF", {"preferCSSPageSize": True}, timeout=60)["data"]
        return base64.b64decode(data)

    def wheel(self, x, y, delta_y):
        self.call("Input.dispatchMouseEvent",
                  {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": delta_y})

    def canvas_pixels(self):
        """The canvas's RGBA pixels as bytes (720 x 400 at one device pixel a dot)."""
        return base64.b64decode(self.evaluate(CANVAS_PIXELS))
