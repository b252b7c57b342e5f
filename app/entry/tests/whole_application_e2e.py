#!/usr/bin/env python3
"""The whole application as a user drives it: the built pontabo under Xvfb, inside
netns-run's private namespaces with run-with-keyring's private HOME, D-Bus session and
keyring, driven only by real X input (xdotool: pointer moves, clicks, typing), while a test
headset (e2e_headset) in the second namespace watches what the engine sends and announces.

Through the window it adds a URL (ADD, typing, Add) and an SMB server, bans the headset from
the DEVICES pop-over and admits it again, sets a password and allows deleting in the
settings sheet. The headset sees each effect: the URL and then the server in its catalogue
(the server only reaches it once it is admitted again), the banned notice, and the
announcement with the password and the allow-delete flag. After the application quits and
starts again the stored settings hold all of it: the announcement carries the same password
and flag, a new session's catalogue lists the URL and the server, and the settings file
holds the lists and the flag.

Usage: whole_application_e2e.py PONTABO E2E_HEADSET TOOLS_DIRECTORY
"""

import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[3])
import real_window as rw  # noqa: E402
from real_window import ADD, DEVICES, GEAR, URL_TAB, MEDIA_SERVER_TAB  # noqa: E402

URL = "https://media.example.com/show.mp4"
SERVER_NAME = "Attic"
SERVER_ADDRESS = "192.0.2.50"
PASSWORD = "secret42"
GUID = "e2e-headset"

# The server-type pop-over opens under ADD: the first row, "SMB".
SMB_ROW = (54, 91)
# The ADD URL sheet (360 by 360, centred on the window): the editor, the Add button.
URL_EDITOR = (450, 308)
URL_ADD = (528, 462)
# The Add Server sheet for SMB (360 by 370): the name and address fields, the Add button.
SERVER_NAME_FIELD = (450, 209)
SERVER_ADDRESS_FIELD = (489, 272)
SERVER_ADD = (528, 457)
# The settings sheet (360 by 330): the password row's Edit, field and tick, the allow-delete
# box and the close button.
PASSWORD_EDIT = (569, 354)
PASSWORD_FIELD = (445, 354)
PASSWORD_TICK = (553, 354)
ALLOW_DELETE = (317, 410)
SETTINGS_CLOSE = (599, 166)
SWITCH_BLUE = (0x22, 0x73, 0xFB)


def check(condition, message):
    if not condition:
        raise rw.Failure(message)


class Headset:
    """e2e_headset, one command and its answer at a time."""

    def __init__(self, binary):
        self.process = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)

    def ask(self, command, timeout=60):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        answer = self.process.stdout.readline().strip()
        check(time.monotonic() <= deadline, f"{command}: no answer in time")
        check(answer == "ok", f"headset: {command}: {answer or 'no answer'}")

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()


def switch_centre(driver):
    """The device row's switch: the blue of its "on" picture under DEVICES."""
    picture = driver.picture()
    points = [(x, y) for y in range(60, 160) for x in range(0, 420)
              if picture.pixel(x, y) == SWITCH_BLUE]
    check(points, "no switch in the DEVICES pop-over")
    xs = sorted(p[0] for p in points)
    ys = sorted(p[1] for p in points)
    return xs[len(xs) // 2], ys[len(ys) // 2]


def start(binary, xvfb):
    app = rw.start_app(binary, xvfb)
    window = rw.find_window(xvfb, app=app)
    xvfb.run("xdotool", "windowfocus", "--sync", window)
    time.sleep(1)
    return app, rw.Driver(xvfb, window)


def settings_file():
    home = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.environ["HOME"], ".config")
    found = glob.glob(os.path.join(home, "**", "Pontabo*.conf"), recursive=True)
    check(found, f"no settings file under {home}")
    with open(found[0], encoding="utf-8") as settings:
        return settings.read()


def first_run(binary, xvfb, headset):
    app, d = start(binary, xvfb)
    try:
        headset.ask(f"connect {GUID} Watcher 30")

        # A URL: the URL tab, ADD, typing, Add.
        d.click(*URL_TAB)
        d.click(*ADD)
        d.click(*URL_EDITOR)
        d.type(URL)
        d.click(*URL_ADD)
        headset.ask(f"url {URL} 20")

        # Ban the headset from DEVICES, then admit it again.
        d.click(*DEVICES)
        switch = switch_centre(d)
        d.click(*switch)
        headset.ask("banned 15")
        d.click(*switch)
        d.key("Escape")
        d.click(450, 580)  # elsewhere: the pop-over closes

        # An SMB server: the Media Server tab, ADD, SMB, the fields, Add. Only an admitted
        # headset gets the new catalogue.
        d.click(*MEDIA_SERVER_TAB)
        d.click(*ADD)
        d.click(*SMB_ROW)
        d.click(*SERVER_NAME_FIELD)
        d.type(SERVER_NAME)
        d.click(*SERVER_ADDRESS_FIELD)
        d.type(SERVER_ADDRESS)
        d.click(*SERVER_ADD)
        headset.ask(f"server {SERVER_NAME} 20")

        # The settings: a password, then deleting allowed.
        d.click(*GEAR)
        d.click(*PASSWORD_EDIT)
        d.click(*PASSWORD_FIELD)
        d.type(PASSWORD)
        d.click(*PASSWORD_TICK)
        d.click(*ALLOW_DELETE)
        d.click(*SETTINGS_CLOSE)
        headset.ask(f"announce {PASSWORD} 1 20")

        headset.ask("disconnect")
        time.sleep(0.5)
        status = rw.quit_with_ctrl_q(xvfb, d.window, app)
        check(status == 0, f"pontabo ended with status {status}")
        return app
    except Exception:
        app.kill()
        raise


def second_run(binary, xvfb, headset):
    app, d = start(binary, xvfb)
    try:
        headset.ask(f"announce {PASSWORD} 1 20")
        headset.ask(f"connect {GUID} Watcher 30")
        headset.ask(f"url {URL} 20")
        headset.ask(f"server {SERVER_NAME} 20")
        stored = settings_file()
        check("allowDelete=true" in stored, "allowDelete is not stored as true")
        check(URL in stored, "the URL is not in the stored lists")
        check(SERVER_NAME in stored and SERVER_ADDRESS in stored, "the server is not stored")
        check(PASSWORD not in stored, "the password is in the settings file in the clear")
        status = rw.quit_with_ctrl_q(xvfb, d.window, app)
        check(status == 0, f"pontabo ended with status {status} the second time")
        return app
    except Exception:
        app.kill()
        raise


def main():
    binary, headset_binary = sys.argv[1], sys.argv[2]
    xvfb = rw.Xvfb()
    headset = Headset(headset_binary)
    apps = []
    try:
        apps.append(first_run(binary, xvfb, headset))
        apps.append(second_run(binary, xvfb, headset))
        print("whole application: URL, server, ban and admit, password and allow-delete seen by "
              "the headset and kept over a restart")
        return 0
    except rw.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        headset.stop()
        for app in apps:
            rw.kill_and_print_output(app)
        xvfb.stop()


if __name__ == "__main__":
    sys.exit(main())
