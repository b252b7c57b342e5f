#!/usr/bin/env python3
"""The built pontabo in a real X window under Xvfb, for the end-to-end test, the screenshots
and the start-up benchmark. Python 3 standard library and the X tools of Debian's xvfb,
xdotool, x11-apps (xwd), x11-utils (xwininfo, xprop) and openbox (a window manager, for the
tests that minimise and raise the window).

Everything here starts the application, and so the engine, which broadcasts: callers run
inside the private namespaces of engine/tests/support/netns-run (and with the private HOME,
D-Bus session and keyring of app/platform/tests/run-with-keyring). start_xvfb refuses to run
anywhere else.

As a program: `real_window.py listen PORT SECONDS` prints "<address> <length>" for the first
UDP datagram that reaches PORT within SECONDS (exit status 1 when none does); the tests run it
in the second, "headset" namespace to hear the engine's announcement.
"""

import os
import socket
import struct
import subprocess
import sys
import time
import zlib

WINDOW_TITLE = "Pontabo"

# Where the main window's controls are, in window coordinates (the window is 900 by 620 at
# its top-left): the title bar's buttons and the three tabs.
ADD = (54, 40)
DEVICES = (150, 40)
GEAR = (872, 35)
LOCAL_TAB = (160, 97)
URL_TAB = (449, 97)
MEDIA_SERVER_TAB = (739, 97)


class Failure(Exception):
    pass


def require_private_namespaces():
    if os.environ.get("PONTABO_NETNS_INSIDE") != "1":
        raise Failure("run this inside engine/tests/support/netns-run: the engine broadcasts")


def wait_until(what, condition, timeout, interval=0.05):
    """The first true value of condition() within timeout seconds, else Failure."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def kill_and_print_output(app, label="pontabo"):
    """Kills the program if it still runs and prints what it wrote, for a test's report."""
    if app.poll() is None:
        app.kill()
    app.wait(timeout=10)
    print(f"--- {label}'s output:\n" + (app.stdout.read() if app.stdout else ""))


def end_process(process):
    """Terminates the process, killing it when it has not ended after 10 s."""
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()


class Xvfb:
    """A private X server (display number chosen by the server), ended by stop()."""

    def __init__(self, width=1600, height=1000):
        require_private_namespaces()
        # Our own mount namespace: keep the server's socket directory private too.
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        subprocess.run(["mount", "-t", "tmpfs", "pontabo-x11", "/tmp/.X11-unix"], check=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            self.stop()
            raise Failure("Xvfb did not start")
        self.display = f":{number}"

    def env(self):
        return {"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "XAUTHORITY": "/dev/null"}

    def run(self, *args, timeout=10):
        """Runs an X tool against this display; its standard output."""
        result = subprocess.run(list(args), env={**os.environ, **self.env()}, timeout=timeout,
                                capture_output=True)
        if result.returncode != 0:
            raise Failure(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout

    def stop(self):
        end_process(self.process)


class WindowManager:
    """openbox on the display (windows get frames, can be minimised and raised), ended by
    stop()."""

    def __init__(self, xvfb, timeout=15):
        self.process = subprocess.Popen(["openbox", "--sm-disable"], env={**os.environ, **xvfb.env()},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def running():
            result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                    env={**os.environ, **xvfb.env()}, capture_output=True,
                                    text=True, timeout=10)
            return "window id" in result.stdout

        wait_until("the window manager", running, timeout)

    def stop(self):
        end_process(self.process)


def map_state(xvfb, window):
    """"IsViewable", "IsUnMapped" or "IsUnviewable"."""
    for line in xvfb.run("xwininfo", "-id", window).decode().splitlines():
        key, _, value = line.strip().partition(":")
        if key == "Map State":
            return value.strip()
    raise Failure(f"xwininfo tells no map state of {window}")


def top_window(xvfb):
    """The id (decimal, as xdotool gives it) of the topmost window that the window manager
    stacks, or None."""
    stacking = xvfb.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING").decode()
    ids = stacking.partition("#")[2].replace(",", " ").split()
    return str(int(ids[-1], 16)) if ids else None


def start_app(binary, xvfb, extra_env=None):
    """pontabo on the display, its standard output piped (lines of text)."""
    env = {**os.environ, **xvfb.env(), **(extra_env or {})}
    return subprocess.Popen([binary], env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, bufsize=1)


def find_window(xvfb, timeout=40, app=None):
    """The id of the visible application window, waiting at most timeout seconds (generous:
    a loaded machine may take long to start a program); with `app`, fails at once, with its
    exit status, when that program ends before its window shows."""

    def search():
        if app is not None and app.poll() is not None:
            raise Failure(f"pontabo ended with status {app.returncode} before its window showed")
        result = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", f"^{WINDOW_TITLE}$"],
            env={**os.environ, **xvfb.env()}, capture_output=True, text=True, timeout=10)
        ids = result.stdout.split()
        return ids[0] if ids else None

    return wait_until("the window", search, timeout)


def window_geometry(xvfb, window):
    """(x, y, width, height) of the window on the screen."""
    fields = {}
    for line in xvfb.run("xwininfo", "-id", window).decode().splitlines():
        key, _, value = line.strip().partition(":")
        fields[key] = value.strip()
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


class Image:
    """A picture of the screen: width, height and pixel(x, y) as (red, green, blue)."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[3 * x:3 * x + 3])

    def crop(self, x, y, width, height):
        return Image(width, height, [bytes(r[3 * x:3 * (x + width)]) for r in self.rows[y:y + height]])

    def write_png(self, path):
        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _mask_shift(mask):
    shift = 0
    while mask and not (mask >> shift) & 1:
        shift += 1
    return shift


def screenshot(xvfb):
    """The whole screen, read from xwd's dump (TrueColor, 24 or 32 bits per pixel)."""
    data = xvfb.run("xwd", "-root", "-silent", timeout=20)
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask, ncolors = fields[14], fields[15], fields[16], fields[19]
    if bits_per_pixel not in (24, 32):
        raise Failure(f"unexpected xwd pixel size {bits_per_pixel}")
    step = bits_per_pixel // 8
    start = header_size + 12 * ncolors
    order = "little" if byte_order == 0 else "big"
    shifts = [_mask_shift(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + (y + 1) * bytes_per_line]
        row = bytearray(3 * width)
        for x in range(width):
            value = int.from_bytes(line[x * step:(x + 1) * step], order)
            row[3 * x] = (value & red_mask) >> shifts[0]
            row[3 * x + 1] = (value & green_mask) >> shifts[1]
            row[3 * x + 2] = (value & blue_mask) >> shifts[2]
        rows.append(bytes(row))
    return Image(width, height, rows)


def window_picture(xvfb, window):
    x, y, width, height = window_geometry(xvfb, window)
    return screenshot(xvfb).crop(x, y, width, height)


class Driver:
    """Real X input on the application's window: pointer moves, clicks and typing at points
    given in the window's coordinates, and pictures of it. Keys go to the window under the
    pointer, which is focused first as a desktop would on a click."""

    def __init__(self, xvfb, window):
        self.xvfb, self.window = xvfb, window

    def origin(self):
        x, y, _, _ = window_geometry(self.xvfb, self.window)
        return x, y

    def move(self, x, y, settle=0.3):
        ox, oy = self.origin()
        self.xvfb.run("xdotool", "mousemove", str(ox + x), str(oy + y))
        time.sleep(settle)

    def click(self, x, y, settle=0.5):
        self.move(x, y, settle=0.1)
        self.focus_under_pointer()
        self.xvfb.run("xdotool", "click", "1")
        time.sleep(settle)

    def focus_under_pointer(self):
        shell = self.xvfb.run("xdotool", "getmouselocation", "--shell").decode()
        fields = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        if fields.get("WINDOW", "0") not in ("0", ""):
            subprocess.run(["xdotool", "windowfocus", fields["WINDOW"]],
                           env={**os.environ, **self.xvfb.env()}, capture_output=True, timeout=10)

    def type(self, text, settle=0.3):
        self.focus_under_pointer()
        self.xvfb.run("xdotool", "type", "--delay", "40", text, timeout=60)
        time.sleep(settle)

    def key(self, *keys, settle=0.3):
        self.focus_under_pointer()
        self.xvfb.run("xdotool", "key", "--clearmodifiers", *keys)
        time.sleep(settle)

    def picture(self):
        """The window's area of the screen (pop-overs and sheets over it included)."""
        return window_picture(self.xvfb, self.window)

    def save(self, path):
        self.picture().write_png(path)


def quit_with_ctrl_q(xvfb, window, app, timeout=15):
    """Ctrl+Q on the focused window; the application's exit status (bounded wait)."""
    xvfb.run("xdotool", "windowfocus", "--sync", window)
    xvfb.run("xdotool", "key", "--clearmodifiers", "ctrl+q")
    return app.wait(timeout=timeout)


def start_headset_listener(port=16008, seconds=20):
    """A listener in the headset namespace; its output is "<address> <length>"."""
    netns = os.environ.get("PONTABO_HEADSET_NETNS")
    if not netns:
        raise Failure("no headset namespace (PONTABO_HEADSET_NETNS): run inside netns-run")
    return subprocess.Popen(["nsenter", f"--net={netns}", sys.executable, os.path.abspath(__file__),
                             "listen", str(port), str(seconds)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def _listen(port, seconds):
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    receiver.bind(("0.0.0.0", port))
    receiver.settimeout(seconds)
    try:
        data, (address, _) = receiver.recvfrom(65536)
    except socket.timeout:
        return 1
    print(address, len(data), flush=True)
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "listen":
        sys.exit(_listen(int(sys.argv[2]), float(sys.argv[3])))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
