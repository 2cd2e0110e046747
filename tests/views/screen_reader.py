"""What the screen-reader tests share: the accessibility bindings, a private
home for the real app, and a run of it under an accessibility event listener
(the accessibility bus that scripts/test starts)."""

import os
import subprocess
import sys
import tempfile

try:
    import gi

    gi.require_version("Atspi", "2.0")
    import pyatspi
    from gi.repository import GLib
except (ImportError, ValueError) as error:
    sys.exit(f"pyatspi is missing ({error}): run scripts/setup")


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


def source_name(event):
    """The name of the event's control, or "" once it is gone."""
    try:
        return event.source.name or ""
    except GLib.GError:
        return ""


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=False, capture_output=True, text=True).stdout.strip()


def stop_listening(walk, failure):
    """Ends the event loop from a walk's step; returns False to end the step's timer."""
    walk.failure = failure
    pyatspi.Registry.stop()
    return False


def run_walk(executable, make_walk, events, seed=None, after=None):
    """Starts the app in a private home (`seed` fills its data folder first),
    lets `make_walk(app)` drive it from the event loop, its `listen` hearing
    `events` and its `step` called every 0.1 s until it stops the loop, then
    `after(walk)` judges it. The app is killed and its output printed at the end."""
    with tempfile.TemporaryDirectory(prefix="nimbrel-a11y-") as home:
        env = app_environment(home)
        if seed:
            seed(env["XDG_DATA_HOME"])
        log_path = os.path.join(home, "app.log")
        with open(log_path, "wb") as log:
            app = subprocess.Popen([executable], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        walk = make_walk(app)
        try:
            pyatspi.Registry.registerEventListener(walk.listen, *events)
            GLib.timeout_add(100, walk.step)
            pyatspi.Registry.start()
            if after:
                after(walk)
        finally:
            app.kill()
            app.wait(timeout=10)
            with open(log_path, encoding="utf-8", errors="replace") as log:
                print("app output:", log.read()[-4000:], sep="\n")
    print("PASS")
