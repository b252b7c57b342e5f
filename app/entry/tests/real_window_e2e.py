#!/usr/bin/env python3
"""The built pontabo end to end in a real X window: under Xvfb, inside netns-run's private
namespaces with run-with-keyring's private HOME, D-Bus session and keyring. It waits for the
window, checks its size, its background and its title band in a screenshot, hears the engine's announcement
from the headset namespace while the application runs, and quits it with Ctrl+Q.

Usage: real_window_e2e.py PATH-TO-PONTABO PATH-TO-tools/real_window.py's DIRECTORY
"""

import sys

sys.path.insert(0, sys.argv[2])
import real_window as rw  # noqa: E402

BACKGROUND = (0x2A, 0x30, 0x3B)
TITLE_BAND = (0x0B, 0x12, 0x1F)


def check(condition, message):
    if not condition:
        raise rw.Failure(message)


def main():
    binary = sys.argv[1]
    xvfb = rw.Xvfb()
    app = None
    listener = rw.start_headset_listener(seconds=20)
    try:
        app = rw.start_app(binary, xvfb)
        window = rw.find_window(xvfb, app=app)
        _, _, width, height = rw.window_geometry(xvfb, window)
        check((width, height) == (900, 620), f"window is {width}x{height}, not 900x620")

        picture = rw.window_picture(xvfb, window)
        # The title band reaches up into the hidden title bar's strip (beside and right of
        # the window buttons); the middle and the corners inside the edge grips are the
        # window's background.
        for x, y in [(450, 3), (300, 14), (700, 60)]:
            colour = picture.pixel(x, y)
            check(colour == TITLE_BAND, f"pixel ({x}, {y}) is {colour}, not {TITLE_BAND}")
        for x, y in [(450, 310), (10, 600), (890, 612)]:
            colour = picture.pixel(x, y)
            check(colour == BACKGROUND, f"pixel ({x}, {y}) is {colour}, not {BACKGROUND}")
        # The close button is drawn in the strip's leading corner.
        check(picture.pixel(14, 14) != TITLE_BAND, "no close button at (14, 14)")

        out, err = listener.communicate(timeout=30)
        check(listener.returncode == 0, f"no announcement reached the headset namespace: {err}")
        address, length = out.split()
        check(address == "192.0.2.1" and int(length) > 0, f"unexpected announcement: {out}")

        status = rw.quit_with_ctrl_q(xvfb, window, app)
        check(status == 0, f"pontabo ended with status {status}")
        print("real window: 900x620 on 2a303b under its title band, announcement heard, Ctrl+Q quit")
        return 0
    except rw.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if listener.poll() is None:
            listener.kill()
        if app is not None:
            rw.kill_and_print_output(app)
        xvfb.stop()


if __name__ == "__main__":
    sys.exit(main())
