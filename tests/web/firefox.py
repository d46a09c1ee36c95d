"""Headless Firefox driven over WebDriver BiDi on a WebSocket
(--remote-debugging-port): the standard library only, with a WebSocket
client just large enough for it. Every wait has a timeout."""
import base64
import json
import os
import re
import select
import shutil
import socket
import struct
import subprocess
import tempfile

import browser
import time


class FirefoxError(Exception):
    pass


def find_firefox():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


class WebSocket:
    """A client's text frames over one TCP connection (RFC 6455)."""

    def __init__(self, host, port, path, timeout):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self._recv(time.monotonic() + timeout)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise FirefoxError("the WebSocket was refused: " + head.decode(errors="replace"))

    def _recv(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([self.sock], [], [], left)[0]:
            raise FirefoxError("the browser did not answer in time")
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise FirefoxError("the browser closed its WebSocket")
        return chunk

    def _take(self, n, deadline):
        while len(self.buffer) < n:
            self.buffer += self._recv(deadline)
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send_frame(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        head = bytes([0x80 | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, deadline):
        message = b""
        while True:
            first, second = self._take(2, deadline)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2, deadline))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8, deadline))[0]
            payload = self._take(n, deadline)
            opcode = first & 0x0F
            if opcode == 0x9:  # ping
                self._send_frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise FirefoxError("the browser closed its WebSocket")
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class Firefox:
    def __init__(self, width=720, height=400, timeout=30):
        firefox = find_firefox()
        if firefox is None:
            raise FirefoxError("no firefox found")
        self.profile = tempfile.mkdtemp(prefix="zine80-firefox-")
        self.log = open(os.path.join(self.profile, "stderr.txt"), "w+")
        self.process = subprocess.Popen(
            [firefox, "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self.log,
            env=dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1"))
        self.ws = None
        self._next_id = 0
        deadline = time.monotonic() + timeout
        address = None
        while address is None:
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on ws://([\d.]+):(\d+)", self.log.read())
            if found:
                address = (found.group(1), int(found.group(2)))
            elif self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise FirefoxError("firefox gave no WebDriver BiDi address")
            else:
                time.sleep(0.05)
        self.ws = WebSocket(address[0], address[1], "/session", timeout)
        self.call("session.new", {"capabilities": {}})
        self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
        self.call("browsingContext.setViewport",
                  {"context": self.context, "viewport": {"width": width, "height": height}})

    def close(self):
        if self.ws is not None:
            try:
                self.call("session.end", {}, timeout=5)
            except Exception:
                pass
            self.ws.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *args):
        self.close()

    def call(self, method, params, timeout=30):
        self._next_id += 1
        self.ws.send(json.dumps({"id": self._next_id, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        while True:
            answer = json.loads(self.ws.receive(deadline))
            if answer.get("id") == self._next_id:
                if answer.get("type") == "error":
                    raise FirefoxError(f"{method}: {answer.get('error')}: {answer.get('message')}")
                return answer.get("result", {})

    def open(self, url, timeout=30):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"},
                  timeout)

    def evaluate(self, expression, timeout=30):
        """The expression's value, by way of JSON."""
        wrapped = f"(async () => JSON.stringify(await ({expression})))()"
        result = self.call("script.evaluate",
                           {"expression": wrapped, "target": {"context": self.context},
                            "awaitPromise": True}, timeout)
        if result.get("type") == "exception":
            raise FirefoxError(f"{expression}: {result.get('exceptionDetails', {}).get('text')}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait_for(self, expression, timeout=30):
        deadline = time.monotonic() + timeout
        while not self.evaluate(f"!!({expression})"):
            if time.monotonic() > deadline:
                raise FirefoxError(f"timed out waiting for {expression}")
            time.sleep(0.02)

    def key(self, value):
        """One key press; `value` is the key's WebDriver code point (PageDown: \\ue00f)."""
        self.call("input.performActions",
                  {"context": self.context,
                   "actions": [{"type": "key", "id": "keyboard",
                                "actions": [{"type": "keyDown", "value": value},
                                            {"type": "keyUp", "value": value}]}]})

    def canvas_pixels(self):
        return base64.b64decode(self.evaluate(browser.CANVAS_PIXELS))
