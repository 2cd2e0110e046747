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

import sys
import time

from screen_reader import GLib, fail, run_walk, source_name, stop_listening, xdotool

RECORD = "Start Recording"
STOP = "Stop and Save Recording"
# Every wait ends here; the machine may be busy, so it is generous.
DEADLINE_SECONDS = 90
# Tab presses that reach Record from wherever the window starts.
TAB_LIMIT = 40


def describe(event):
    try:
        return f"{event.source.getRoleName()} {event.source.name!r}"
    except GLib.GError:
        return "(gone)"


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
            self.focused.append((source_name(event), describe(event)))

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
        return stop_listening(self, failure)


def judge(walk):
    print("gained the focus:", *walk.focused, sep="\n  ", flush=True)
    if walk.failure:
        fail(walk.failure)
    for key, wanted, heard in (("Record", STOP, walk.on_stop), ("Stop", RECORD, walk.on_record)):
        if [name for name, _ in heard] != [wanted]:
            fail(f"Space on {key}: the focus went to {heard}, not to {wanted!r} alone")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_walk(sys.argv[1], RecordWalk, ["object:state-changed:focused"], after=judge)


if __name__ == "__main__":
    main()
