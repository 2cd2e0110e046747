#!/usr/bin/env python3
"""Record and Stop by Space as a screen reader hears them.

Starts the real app with an empty library on the test display and sound
server, with its accessibility bridge on, and listens on the accessibility
bus as a screen reader would. Tab to "Start Recording", Space: the keyboard
must go to "Stop and Save Recording" in one step, the only control that
gains the focus; Space again: the recording stops and the keyboard goes
back to "Start Recording" the same way, with no row or unnamed part of the
window announced on the way.

Usage: screen_reader_record_test.py <nimbrel executable>
"""

import os
import subprocess
import sys
import tempfile
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import GLib
except (ImportError, ValueError) as error:
    sys.exit(f"pyatspi is missing ({error}): run scripts/setup")

RECORD = "Start Recording"
STOP = "Stop and Save Recording"
# Every wait ends here; the machine may be busy, so it is generous.
DEADLINE_SECONDS = 90
# Tab presses that reach Record from wherever the window starts.
TAB_LIMIT = 40


def fail(message):
    print(f"FAIL: {message}", flush=True)
    sys.exit(1)


def app_environment(home):
    env = dict(os.environ)
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env.update({
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "NIMBREL_NO_ANIMATIONS": "1",
    })
    return env


def describe(event):
    try:
        return f"{event.source.getRoleName()} {event.source.name!r}"
    except GLib.GError:
        return "(gone)"


def name_of(event):
    try:
        return event.source.name or ""
    except GLib.GError:
        return ""


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=False, capture_output=True, text=True).stdout.strip()


class RecordWalk:
    """The steps of the test, run from the accessibility event loop."""

    def __init__(self, app_process):
        self.app_process = app_process
        self.deadline = time.monotonic() + DEADLINE_SECONDS
        self.window = None
        self.focused = []  # (name, description) of each control that gained the focus, in order
        self.step_name = "the window"
        self.tabs = 0
        self.mark = None  # where the events of the step under test begin
        self.on_stop = None
        self.on_record = None
        self.failure = None

    def listen(self, event):
        if event.detail1 == 1:
            self.focused.append((name_of(event), describe(event)))

    def last_focused(self):
        return self.focused[-1][0] if self.focused else None

    def step(self):
        """Called every 100 ms until the walk is done or failed."""
        if self.app_process.poll() is not None:
            return self.stop(f"the app exited with {self.app_process.returncode}")
        if time.monotonic() > self.deadline:
            return self.stop(f"timed out waiting for {self.step_name}; focus went to {self.focused[-20:]}")
        if self.window is None:
            found = xdotool("search", "--onlyvisible", "--pid", str(self.app_process.pid))
            if found:
                self.window = found.splitlines()[0]
                xdotool("windowactivate", "--sync", self.window)
                self.step_name = "Record, by Tab"
            return True
        if self.on_stop is None and self.mark is None:
            if self.last_focused() == RECORD:
                xdotool("key", "--clearmodifiers", "space")
                self.mark = len(self.focused)
                self.step_name = "Stop after Space on Record"
            elif self.tabs < TAB_LIMIT:
                xdotool("key", "--clearmodifiers", "Tab")
                self.tabs += 1
            else:
                return self.stop(f"Tab never reached {RECORD!r}; focus went to {self.focused}")
            return True
        if self.on_stop is None:
            if self.last_focused() == STOP:
                # Stop can be pressed once the recording runs; a few seconds
                # of sound, and any late focus event arrives before the next step.
                time.sleep(3)
                self.on_stop = self.focused[self.mark:]
                xdotool("key", "--clearmodifiers", "space")
                self.mark = len(self.focused)
                self.step_name = "Record after Space on Stop"
            return True
        if self.on_record is None:
            if self.last_focused() == RECORD:
                time.sleep(1.5)
                self.on_record = self.focused[self.mark:]
                return self.stop(None)
        return True

    def stop(self, failure):
        self.failure = failure
        pyatspi.Registry.stop()
        return False


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="nimbrel-a11y-") as home:
        env = app_environment(home)
        log_path = os.path.join(home, "app.log")
        with open(log_path, "wb") as log:
            app = subprocess.Popen([sys.argv[1]], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        walk = RecordWalk(app)
        try:
            pyatspi.Registry.registerEventListener(walk.listen, "object:state-changed:focused")
            GLib.timeout_add(100, walk.step)
            pyatspi.Registry.start()
            print("gained the focus:", *walk.focused, sep="\n  ", flush=True)
            if walk.failure:
                fail(walk.failure)
            for key, wanted, heard in (("Record", STOP, walk.on_stop), ("Stop", RECORD, walk.on_record)):
                if [name for name, _ in heard] != [wanted]:
                    fail(f"Space on {key}: the focus went to {heard}, not to {wanted!r} alone")
        finally:
            app.kill()
            app.wait(timeout=10)
            with open(log_path, encoding="utf-8", errors="replace") as log:
                print("app output:", log.read()[-4000:], sep="\n")
    print("PASS")


if __name__ == "__main__":
    main()
