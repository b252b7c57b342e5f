#!/usr/bin/env python3
"""One pontabo per user, with real processes: under Xvfb with a window manager, inside
netns-run's private namespaces with run-with-keyring's private HOME, D-Bus session and
keyring. The first pontabo runs and its window is minimised under another window; a second
launch exits 0 (it does not stay to run a second window and engine), writes nothing into the
configuration and data directories, and the first window is shown again on top of the other. With the first one stopped (SIGSTOP), a
third launch still exits 0, with one line saying so.

MODE "bus": every process reaches the private session bus (the first one owns the name).
MODE "no-bus": none does (a bus address where no bus listens): the lock file and the local
socket in the runtime directory take the name's place.

Usage: single_instance_e2e.py PATH-TO-PONTABO PATH-TO-tools/real_window.py's-DIRECTORY MODE
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[2])
import real_window as rw  # noqa: E402

NOT_ANSWERED = "Pontabo is already running, but its window did not answer."
LOCK_FILE = "org.pontabo.Pontabo.lock"


def check(condition, message):
    if not condition:
        raise rw.Failure(message)


def snapshot():
    """Every file of the configuration and data directories: its modification time and bytes."""
    files = {}
    for top in (os.environ["XDG_CONFIG_HOME"], os.environ["XDG_DATA_HOME"]):
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as content:
                    files[path] = (os.stat(path).st_mtime_ns, content.read())
    return files


def launch_again(binary, xvfb, env):
    """Another pontabo, run to its end (bounded): its exit status and standard output lines."""
    result = subprocess.run([binary], env={**os.environ, **xvfb.env(), **env},
                            capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout.splitlines()


def main():
    binary, mode = sys.argv[1], sys.argv[3]
    env = {}
    if mode == "no-bus":
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(
            os.environ["XDG_RUNTIME_DIR"], "no-bus-here")
    xvfb = rw.Xvfb()
    wm = rw.WindowManager(xvfb)
    first = cover = None
    try:
        listener = rw.start_headset_listener(seconds=20)
        first = rw.start_app(binary, xvfb, env)
        window = rw.find_window(xvfb, app=first)
        out, err = listener.communicate(timeout=30)
        check(listener.returncode == 0, f"the first pontabo announced nothing: {err}")
        # Another window over it, then the first one minimised.
        cover = subprocess.Popen(["xmessage", "-name", "cover", "-geometry", "1000x700+0+0", "cover"],
                                 env={**os.environ, **xvfb.env()})
        rw.wait_until("the covering window", lambda: rw.top_window(xvfb) not in (None, window), 10)
        xvfb.run("xdotool", "windowminimize", "--sync", window)
        check(rw.map_state(xvfb, window) == "IsUnMapped", "the window was not minimised")
        before = snapshot()
        check(before, "the first pontabo stored nothing to compare with")
        # As if the first one had run for an hour: its lock is no less held.
        lock = os.path.join(os.environ["XDG_RUNTIME_DIR"], LOCK_FILE)
        check(os.path.exists(lock), f"the first pontabo holds no {lock}")
        an_hour_ago = time.time() - 3600
        os.utime(lock, (an_hour_ago, an_hour_ago))

        started = time.monotonic()
        status, lines = launch_again(binary, xvfb, env)
        took = time.monotonic() - started
        check(status == 0, f"the second launch ended with status {status}: {lines}")
        check(NOT_ANSWERED not in lines, f"the first pontabo did not answer: {lines}")
        rw.wait_until("the first window shown again",
                      lambda: rw.map_state(xvfb, window) == "IsViewable", 10)
        rw.wait_until("the first window on top", lambda: rw.top_window(xvfb) == window, 10)
        check(snapshot() == before, "the second launch changed the stored settings")
        check(first.poll() is None, "the first pontabo ended")

        # The first one does not answer: the launch still ends, saying so.
        os.kill(first.pid, signal.SIGSTOP)
        try:
            status, lines = launch_again(binary, xvfb, env)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        check(status == 0, f"the launch beside a stopped pontabo ended with status {status}")
        check(lines == [NOT_ANSWERED], f"the launch beside a stopped pontabo printed {lines}")
        check(snapshot() == before, "the launch beside a stopped pontabo changed the settings")

        status = rw.quit_with_ctrl_q(xvfb, window, first)
        check(status == 0, f"the first pontabo ended with status {status}")
        print(f"single instance ({mode}): the second launch ended with 0 after {took:.1f} s, "
              "nothing stored, the first window raised; "
              "beside a stopped one: one line")
        return 0
    except (rw.Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if cover is not None:
            cover.kill()
            cover.wait(timeout=10)
        if first is not None:
            rw.kill_and_print_output(first, "the first pontabo")
        wm.stop()
        xvfb.stop()


if __name__ == "__main__":
    sys.exit(main())
