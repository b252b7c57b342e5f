#!/usr/bin/env python3
"""The pop-overs as a screen reader finds them: the built pontabo under Xvfb, inside
netns-run's private namespaces with run-with-keyring's private HOME and D-Bus session, on
which this test starts the accessibility bus (at-spi-bus-launcher, which brings up its own
bus and the registry); Qt's bridge is turned on with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.

Real X input (xdotool) opens each pop-over and presses keys; pyatspi (Debian's
python3-pyatspi) walks the application's tree on that bus and finds the controls by name:
FILE and FOLDER under ADD on the Local tab, SMB, WebDAV, WebDAVS, FTP and SFTP on the Media
Server tab, and under DEVICES the switch of a test headset (e2e_headset, connected from the
second namespace). The bus also shows the focus: on the first item when a pop-over opens, on
the next after Down, on ADD again after Escape, which takes the pop-over out of the tree. The
switch's own action, called over the bus, bans the headset, which then gets the banned notice.

Usage: pop_over_accessibility_e2e.py PONTABO E2E_HEADSET TOOLS_DIRECTORY
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[3])
import real_window as rw  # noqa: E402
from real_window import ADD, DEVICES, LOCAL_TAB, MEDIA_SERVER_TAB  # noqa: E402

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
GUID = "a11y-headset"
HEADSET_NAME = "Watcher"
ROWS = {"Local": ["FILE", "FOLDER"],
        "Media Server": ["SMB", "WebDAV", "WebDAVS", "FTP", "SFTP"]}


def check(condition, message):
    if not condition:
        raise rw.Failure(message)


def start_accessibility_bus(xvfb):
    """at-spi-bus-launcher on the private session bus; its process, once the bus is up."""
    if os.environ.get("PONTABO_KEYRING_INSIDE") != "1":
        raise rw.Failure("run this inside run-with-keyring: it needs a private session bus")
    launcher = subprocess.Popen([LAUNCHER, "--launch-immediately"],
                                env={**os.environ, **xvfb.env()},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def owned():
        # Asked without starting anything: the session bus would start a launcher of its own.
        result = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True, timeout=10)
        return "boolean true" in result.stdout

    rw.wait_until("the accessibility bus", owned, 20)
    return launcher


class Tree:
    """The application's accessibility tree on the bus, read afresh on each walk."""

    def __init__(self, pid):
        import pyatspi  # after DISPLAY and the session bus are set
        self.atspi = pyatspi
        self.pid = pid

    def application(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def nodes(self):
        """Every node below the application: (name, role name, states, node)."""
        found = []
        app = self.application()
        pending = [app] if app is not None else []
        while pending:
            node = pending.pop()
            try:
                states = node.getState()
                found.append((node.name, node.getRoleName(), states, node))
                pending.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:  # a node that went away during the walk
                continue
        return found

    def named(self, name, roles=("push button", "toggle button", "check box")):
        return [n for n in self.nodes() if n[0] == name and n[1] in roles]

    def focused(self, node_state):
        return node_state.contains(self.atspi.STATE_FOCUSED)

    def checked(self, node_state):
        return node_state.contains(self.atspi.STATE_CHECKED)

    def wait_for(self, what, condition, timeout=15):
        return rw.wait_until(what, condition, timeout, interval=0.2)


def key(xvfb, name):
    """A key to whichever window has the X focus: the one the application activated."""
    xvfb.run("xdotool", "key", "--clearmodifiers", name)
    time.sleep(0.3)


def pop_over_rows(tree, xvfb, d, tab, tab_point):
    rows = ROWS[tab]
    d.click(*tab_point)
    d.click(*ADD)
    for title in rows:
        tree.wait_for(f"{title} in the tree ({tab})", lambda t=title: tree.named(t))
    first, second = rows[0], rows[1]
    tree.wait_for(f"the focus on {first}",
                  lambda: any(tree.focused(n[2]) for n in tree.named(first)))
    key(xvfb, "Down")
    tree.wait_for(f"the focus on {second} after Down",
                  lambda: any(tree.focused(n[2]) for n in tree.named(second)))
    key(xvfb, "Escape")
    tree.wait_for(f"the {tab} pop-over out of the tree", lambda: not tree.named(first))
    tree.wait_for("the focus back on ADD",
                  lambda: any(tree.focused(n[2]) for n in tree.named("ADD")))


def device_switch(tree, xvfb, d, headset):
    headset.stdin.write(f"connect {GUID} {HEADSET_NAME} 30\n")
    headset.stdin.flush()
    check(headset.stdout.readline().strip() == "ok", "the test headset did not connect")
    d.click(*DEVICES)
    description = f"{HEADSET_NAME} IP:192.0.2.2"

    def switches():
        return [n for n in tree.named("Admitted") if n[3].description == description]

    found = tree.wait_for("the device switch in the tree", switches)
    check(tree.checked(found[0][2]), "the switch of an admitted headset is not checked")
    check(tree.focused(found[0][2]), "the switch, the only item, does not have the focus")
    action = found[0][3].queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check(names, "the switch offers no action")
    action.doAction(0)
    headset.stdin.write("banned 15\n")
    headset.stdin.flush()
    check(headset.stdout.readline().strip() == "ok",
          f"no banned notice after the switch's action ({names[0]})")
    tree.wait_for("the switch unchecked",
                  lambda: switches() and not tree.checked(switches()[0][2]))
    key(xvfb, "Escape")
    tree.wait_for("the DEVICES pop-over out of the tree", lambda: not switches())


def main():
    binary, headset_binary = sys.argv[1], sys.argv[2]
    xvfb = rw.Xvfb()
    launcher = app = headset = None
    try:
        launcher = start_accessibility_bus(xvfb)
        os.environ.update(xvfb.env())
        app = rw.start_app(binary, xvfb, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        window = rw.find_window(xvfb, app=app)
        xvfb.run("xdotool", "windowfocus", "--sync", window)
        d = rw.Driver(xvfb, window)
        tree = Tree(app.pid)
        tree.wait_for("the application on the bus", lambda: tree.named("ADD"), 30)
        headset = subprocess.Popen([headset_binary], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, bufsize=1)

        pop_over_rows(tree, xvfb, d, "Local", LOCAL_TAB)
        pop_over_rows(tree, xvfb, d, "Media Server", MEDIA_SERVER_TAB)
        device_switch(tree, xvfb, d, headset)

        status = rw.quit_with_ctrl_q(xvfb, window, app)
        check(status == 0, f"pontabo ended with status {status}")
        print("pop-overs over AT-SPI: FILE, FOLDER, SMB, WebDAV, WebDAVS, FTP, SFTP and the "
              "device switch found by name, the focus followed, the switch's action banned")
        return 0
    except rw.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if headset is not None:
            headset.kill()
            headset.wait()
        if app is not None:
            rw.kill_and_print_output(app)
        if launcher is not None:
            launcher.terminate()
            launcher.wait(timeout=10)
        xvfb.stop()


if __name__ == "__main__":
    sys.exit(main())
