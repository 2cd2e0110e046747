#!/usr/bin/env python3
"""The library list as a screen reader follows it.

Starts the real app with a library of three recordings on the test display,
with its accessibility bridge on, and listens on the accessibility bus (the
one scripts/test starts) as a screen reader would. Tab from the search field
into the list must announce the list and then the row the keys are on; each
row that Down makes current must be announced as focused and as selected
under its own name (title, date, length), and at the end the FOCUSED and
SELECTED states must sit on the last row only, and each row must offer its
rename and export buttons.

Usage: screen_reader_list_test.py <nimbrel executable>
"""

import json
import os
import subprocess
import sys
import time
import uuid

from screen_reader import GLib, fail, pyatspi, run_walk, source_name, stop_listening, xdotool

# Seconds between 1970 and the index's reference date (2001-01-01).
REFERENCE_EPOCH = 978307200
# Every wait ends here; the machine may be busy, so it is generous.
DEADLINE_SECONDS = 60
# Newest first, as the library lists them.
RECORDINGS = [("Standup", 5, 440), ("Planning", 20, 660), ("Retro", 40, 880)]
WATCHED_EVENTS = (
    "object:state-changed:focused",
    "object:state-changed:selected",
    "object:selection-changed",
)


def seed_library(data_home):
    """Writes three one-second MP3s and the index that lists them."""
    folder = os.path.join(data_home, "Nimbrel")
    recordings = os.path.join(folder, "Recordings")
    os.makedirs(recordings)
    now = time.time()
    records = []
    for title, minutes_ago, hz in RECORDINGS:
        name = f"{title}.mp3"
        path = os.path.join(recordings, name)
        subprocess.run(
            ["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", f"sine=frequency={hz}:duration=1",
             "-ac", "2", "-ar", "44100", "-b:a", "192k", path],
            check=True, stdin=subprocess.DEVNULL)
        records.append({
            "id": str(uuid.uuid4()).upper(),
            "title": title,
            "fileName": name,
            "createdAt": now - minutes_ago * 60 - REFERENCE_EPOCH,
            "duration": 1.0,
            "fileSizeBytes": os.path.getsize(path),
            "waveformSamples": [0.5] * 120,
        })
    with open(os.path.join(folder, "recordings.json"), "w", encoding="utf-8") as index:
        json.dump(records, index)


def find(root, matches, depth=0):
    """The first node under `root` (breadth of a window, depth a few levels) that matches."""
    if root is None or depth > 40:
        return None
    try:
        if matches(root):
            return root
        children = [root.getChildAtIndex(i) for i in range(root.childCount)]
    except GLib.GError:
        return None
    for child in children:
        found = find(child, matches, depth + 1)
        if found is not None:
            return found
    return None


def is_list(node):
    return node.getRoleName() in ("list", "list box") and node.name == "Recordings"


class ListWalk:
    """The steps of the test, run from the accessibility event loop."""

    def __init__(self, app_process):
        self.app_process = app_process
        self.events = []
        self.deadline = time.monotonic() + DEADLINE_SECONDS
        self.list = None
        self.window = None
        self.entered = False
        self.stepped = False
        self.failure = None

    def listen(self, event):
        self.events.append((event.type, event.detail1, source_name(event)))

    def step(self):
        """Called every 100 ms until the walk is done or failed."""
        if self.app_process.poll() is not None:
            return self.stop(f"the app exited with {self.app_process.returncode}")
        if time.monotonic() > self.deadline:
            what = "the list's row when entering it" if not self.stepped else "the rows below"
            return self.stop(f"timed out waiting for {what}; events seen: " + repr(self.events[-20:]))
        if self.list is None:
            self.list = self.find_list()
            return True
        if self.window is None:
            found = xdotool("search", "--onlyvisible", "--pid", str(self.app_process.pid))
            if found:
                self.window = found.splitlines()[0]
            return True
        if not self.entered:
            # Into the list from the search field; then wait to hear it.
            xdotool("windowactivate", "--sync", self.window)
            xdotool("key", "--clearmodifiers", "ctrl+f", "Tab")
            self.entered = True
            return True
        if not self.stepped:
            if self.entered_on_row():
                xdotool("key", "--clearmodifiers", "Down", "Down")
                self.stepped = True
            return True
        if self.heard("Planning") and self.heard("Retro"):
            return self.stop(None)
        return True

    def entered_on_row(self):
        """Tab into the list: the list is announced, then its current row."""
        kinds = [(kind, detail, name) for kind, detail, name in self.events
                 if kind == "object:state-changed:focused" and detail == 1]
        names_in_order = [name for _, _, name in kinds]
        if "Recordings" not in names_in_order:
            return False
        after = names_in_order[names_in_order.index("Recordings") + 1:]
        return bool(after) and after[0].startswith(RECORDINGS[0][0] + ", ")

    def find_list(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.app_process.pid:
                    return find(app, is_list)
            except GLib.GError:
                continue
        return None

    def heard(self, title):
        """Focus and selection were announced on the row named after `title`."""
        prefix = title + ", "
        focused = any(kind == "object:state-changed:focused" and detail == 1 and name.startswith(prefix)
                      for kind, detail, name in self.events)
        selected = any(kind == "object:state-changed:selected" and detail == 1 and name.startswith(prefix)
                       for kind, detail, name in self.events)
        return focused and selected

    def stop(self, failure):
        return stop_listening(self, failure)


def check_rows(row_list):
    """The states on the rows once the walk is done."""
    rows = [row_list.getChildAtIndex(i) for i in range(row_list.childCount)]
    named = [(row.name, row.getState()) for row in rows if row is not None]
    titles = [name.split(", ")[0] for name, _ in named]
    if titles[:3] != [title for title, _, _ in RECORDINGS]:
        fail(f"rows read {titles}")
    for name, _ in named:
        parts = name.split(", ")
        if len(parts) < 3 or parts[-1] != "0:01":
            fail(f"row name {name!r} lacks its date and length")
    for row in rows:
        buttons = [row.getChildAtIndex(i) for i in range(row.childCount)]
        offered = [(button.getRoleName(), button.name, button.queryAction().getName(0)) for button in buttons]
        if offered != [("push button", "Rename recording", "Press"), ("push button", "Export MP3 to Downloads", "Press")]:
            fail(f"row {row.name!r} offers {offered}")
    focused = [name for name, state in named if state.contains(pyatspi.STATE_FOCUSED)]
    selected = [name for name, state in named if state.contains(pyatspi.STATE_SELECTED)]
    if len(focused) != 1 or not focused[0].startswith("Retro, "):
        fail(f"FOCUSED on {focused}")
    if len(selected) != 1 or not selected[0].startswith("Retro, "):
        fail(f"SELECTED on {selected}")


def judge(walk):
    print("events:", *walk.events, sep="\n  ", flush=True)
    if walk.failure:
        fail(walk.failure)
    check_rows(walk.list)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    run_walk(sys.argv[1], ListWalk, WATCHED_EVENTS, seed=seed_library, after=judge)


if __name__ == "__main__":
    main()
