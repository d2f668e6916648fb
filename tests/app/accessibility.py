#!/usr/bin/python3
"""Uses the window as a screen reader hears it: the real program under openbox on an X server of its
own, with the accessibility bus of a session of its own, read over AT-SPI as Orca reads it. Keys go in
through the X server. At each step the test waits for the events a screen reader acts on and reads
the tree: names, roles and states of what has the focus, the picture boxes, and a message box's text.
Prints what it read at each step; exits 77 (skipped) where pyatspi, openbox or the X tools are
missing, 1 where a check fails.

Usage: accessibility.py PROGRAM
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import window_managers as wm

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
except (ImportError, ValueError):
    GLib = None

TOOLS = ["Xvfb", "dbus-daemon", "dbus-send", "openbox", "xdotool", "xprop", "xwininfo", "xlogo"]
TIMEOUT = 15.0
TITLE = "Mirelith Ver. 1.2"
# The controls in the order Tab visits them from the plaintext box, as a screen reader names them.
TAB_ORDER = [
    ("text", "Ciphertext Message"),
    ("image", "Plaintext Image: empty"),
    ("push button", "Hide ==>"),
    ("push button", "<== Reveal"),
    ("text", "Key"),
    ("image", "Cipher Image: empty"),
    ("push button", "Decrypt"),
    ("push button", "Encrypt"),
    ("text", "Plaintext Message"),
]
WATCHED = [
    "window:activate",
    "window:deactivate",
    "focus:",
    "object:state-changed:focused",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:property-change:accessible-name",
    "object:text-changed:insert",
    "object:state-changed:showing",
]


class Failure(Exception):
    pass


def write_bmp(path, width, height):
    """A 24-bit BMP of a gradient, rows bottom up, each padded to four bytes."""
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 4) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF))
        rows += row + bytes(stride - len(row))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + rows)


class Reader:
    """What a screen reader hears from the program: its events as they come, each with the role,
    name and states its source had when it was dispatched."""

    def __init__(self, pyatspi, pid):
        self.pyatspi = pyatspi
        self.pid = pid
        self.events = []
        self.context = GLib.MainContext.default()
        for kind in WATCHED:
            pyatspi.Registry.registerEventListener(self.record, kind)

    def record(self, event):
        try:
            source = event.source
            if source.get_process_id() != self.pid:
                return
            entry = {
                "type": event.type,
                "role": source.getRoleName(),
                "name": source.name,
                "detail": event.detail1,
                "data": event.any_data if isinstance(event.any_data, str) else None,
                "states": self.states(source),
                "source": source,
            }
        except Exception:  # the source was gone by the time the event was read
            entry = {"type": event.type, "role": None, "name": None, "detail": event.detail1,
                     "data": event.any_data if isinstance(event.any_data, str) else None, "states": set(),
                     "source": None}
        self.events.append(entry)

    def states(self, accessible):
        return {self.pyatspi.stateToString(s) for s in accessible.getState().getStates()}

    def pump(self, seconds=0.0):
        deadline = time.monotonic() + seconds
        while True:
            while self.context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.01)

    def wait(self, what, condition, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                heard = "; ".join(f"{e['type']} {e['role']} {e['name']!r}" for e in self.events[-12:])
                raise Failure(f"timed out waiting for {what}; last heard: {heard or 'nothing'}")
            time.sleep(0.02)

    def since(self, mark, kind=None):
        return [e for e in self.events[mark:] if kind is None or e["type"] == kind]

    def focus_after(self, mark):
        """The last object that took the focus since mark, once it holds it."""
        taken = [e for e in self.since(mark, "object:state-changed:focused") if e["detail"] == 1]
        return taken[-1] if taken and "focused" in taken[-1]["states"] else None

    def application(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def find(self, root, role, name=None):
        if root is None:
            return None
        try:
            if root.getRoleName() == role and (name is None or root.name == name):
                return root
            for child in root:
                found = self.find(child, role, name)
                if found is not None:
                    return found
        except Exception:
            return None
        return None

    def texts(self, root):
        """The labels and their texts under root, in tree order."""
        found = []
        try:
            if root.getRoleName() == "label":
                found.append(root.name)
            for child in root:
                found += self.texts(child)
        except Exception:
            pass
        return found


def describe(entry):
    return f"{entry['role']} {entry['name']!r}" if entry else "nothing"


def run_steps(reader, display, window, image, text, findings):
    def active_frame():
        app = reader.application()
        found = reader.find(app, "frame", TITLE)
        return found if found is not None and "active" in reader.states(found) else None

    def expect_active(step, mark, focus_name):
        """The main window is told active again, and its focus object, focus_name, said."""
        reader.wait(f"the window to be activated {step}",
                    lambda: any(e["name"] == TITLE for e in reader.since(mark, "window:activate")))
        reader.wait(f"the window to be active {step}", active_frame)
        focus = reader.wait(f"a control to take the focus {step}", lambda: reader.focus_after(mark))
        findings.append(f"{step}: window:activate {TITLE!r}, focus {describe(focus)}")
        if focus["name"] != focus_name:
            raise Failure(f"{step} the focus is on {describe(focus)}, not on {focus_name!r}")

    def focus_reaches(what, mark, name):
        return reader.wait(what, lambda: (f := reader.focus_after(mark)) and f["name"] == name and f)

    def menu_item_said(mark, name):
        reader.wait(name, lambda: any(e["name"] == name for e in reader.since(mark, "focus:")))

    def dialog_activated(mark, title):
        reader.wait(f"the dialog {title!r} to be activated",
                    lambda: any(e["name"] == title and e["role"] == "dialog"
                                for e in reader.since(mark, "window:activate")))

    def picture_named(step, name):
        picture = reader.wait(f"a picture box named {name!r}", lambda: reader.find(reader.application(), "image", name))
        findings.append(f"{step}: image {picture.name!r}")

    def key(*keys):
        display.run("xdotool", "key", "--window", str(window), *keys)

    # At start.
    reader.wait("the window to be active at start", active_frame)
    focus = reader.wait("the plaintext box to have the focus", lambda: reader.focus_after(0))
    if (focus["role"], focus["name"]) != ("text", "Plaintext Message"):
        raise Failure(f"at start the focus is on {describe(focus)}")
    findings.append(f"start: frame {TITLE!r} active, focus {describe(focus)}")

    # Tab round the window: each control is said as it takes the focus, the Key field with its
    # focus before any caret event of its own, and each picture box with its state.
    # A key in the Key field, which Tab selects whole as it reaches it.
    key_field = reader.find(reader.application(), "text", "Key")
    key_field.queryEditableText().setTextContents("KEY")
    reader.wait("the Key field to hold the key", lambda: key_field.queryText().getText(0, -1) == "KEY")
    heard = []
    for role, name in TAB_ORDER:
        mark = len(reader.events)
        key("Tab")
        focus = focus_reaches(f"Tab to reach {name!r}", mark, name)
        if focus["role"] != role:
            raise Failure(f"Tab reached {describe(focus)}, not a {role}")
        # Orca acts on the last of like events queued together and takes a caret event before it for
        # a silent move of the focus. A line edit's Tab selection says its caret in a selection event
        # (one of its own, not the deselection of the field Tab leaves).
        reader.pump(0.3)
        events = reader.since(mark)
        focused_at = max(i for i, e in enumerate(events)
                         if e["type"] == "object:state-changed:focused" and e["name"] == name and e["detail"])
        if any(e["type"] == "object:text-caret-moved" or (e["type"] == "object:text-selection-changed"
                                                          and e["name"] == name) for e in events[:focused_at]):
            raise Failure(f"a caret or selection event came before {name!r} took the focus for the last time")
        if name == "Key":
            key_text = key_field.queryText()
            reader.wait("Tab to select the key",
                        lambda: key_text.getNSelections() == 1 and tuple(key_text.getSelection(0)) == (0, 3))
        if role == "image" and "focusable" not in focus["states"]:
            raise Failure(f"{name!r} is not focusable")
        heard.append(describe(focus))
    findings.append("Tab: " + ", ".join(heard))

    # A file dialog accepted on a typed name (its completer's popup open as it closes).
    mark = len(reader.events)
    key("alt+f")
    menu_item_said(mark, "Open Plaintext File")
    key("Down")
    menu_item_said(mark, "Open Image File")
    mark = len(reader.events)
    key("Return")
    dialog_activated(mark, "Open Image File")
    display.run("xdotool", "key", "ctrl+a")
    display.run("xdotool", "type", "--delay", "20", image)
    time.sleep(0.5)
    mark = len(reader.events)
    display.run("xdotool", "key", "Return")
    expect_active("after the file dialog", mark, "Plaintext Message")
    picture_named("after the file dialog", f"Plaintext Image: {os.path.basename(image)}, 64 \u00d7 48")
    # Keys reach the window again.
    display.run("xdotool", "type", "--delay", "20", text)
    box = reader.find(reader.application(), "text", "Plaintext Message")
    reader.wait("the typed text to reach the plaintext box", lambda: box.queryText().getText(0, -1) == text)

    # A message box: Hide writes the cipher image and says so.
    mark = len(reader.events)
    key("Tab", "Tab", "Tab")
    focus_reaches("Tab to reach Hide", mark, "Hide ==>")
    mark = len(reader.events)
    key("Return")
    cipher = os.path.splitext(image)[0] + "b.bmp"
    said = "HIDE COMPLETE - " + cipher

    def message_box():
        for e in reader.since(mark, "window:activate"):
            if e["source"] is not None and e["role"] in ("alert", "dialog"):
                return e
        return None

    box_event = reader.wait("a message box to be activated", message_box)
    labels = reader.texts(box_event["source"])
    if said not in labels:
        raise Failure(f"the message box says {labels!r}, not {said!r}")
    button = reader.wait("the box's OK button to have the focus", lambda: reader.focus_after(mark))
    findings.append(f"message box: window:activate {box_event['role']} {box_event['name']!r}, text {said!r}, "
                    f"focus {describe(button)}")
    mark = len(reader.events)
    display.run("xdotool", "key", "Return")
    expect_active("after the message box", mark, "Hide ==>")
    picture_named("after the message box", f"Cipher Image: {os.path.basename(cipher)}, 64 \u00d7 48")

    # The passphrase dialog: its field is said as it takes the focus, and Escape gives the window back.
    mark = len(reader.events)
    key("alt+p")
    menu_item_said(mark, "Hide with Passphrase...")
    mark = len(reader.events)
    key("Return")
    dialog_activated(mark, "Hide with Passphrase")
    field = reader.wait("the passphrase field to have the focus", lambda: reader.focus_after(mark))
    if (field["role"], field["name"]) != ("password text", "Passphrase"):
        raise Failure(f"the passphrase dialog opens on {describe(field)}")
    findings.append(f"passphrase dialog: window:activate dialog 'Hide with Passphrase', focus {describe(field)}")
    # What is typed is never told, nor can it be read; that the two differ is told as it comes.
    mark = len(reader.events)
    display.run("xdotool", "type", "--delay", "40", "abc")
    display.run("xdotool", "key", "Tab")
    focus_reaches("Tab to reach the second field", mark, "Passphrase again")
    display.run("xdotool", "type", "--delay", "40", "abd")
    notice = reader.wait("the passphrases to be told apart",
                         lambda: next((e for e in reader.since(mark, "object:state-changed:showing")
                                       if e["role"] == "notification" and e["detail"] == 1), None))
    if notice["name"] != "The passphrases differ.":
        raise Failure(f"the notification says {notice['name']!r}")
    reader.pump(0.5)
    told = [e["data"] for e in reader.since(mark, "object:text-changed:insert") if e["role"] == "password text"]
    if told:
        raise Failure(f"the passphrase fields told what was typed: {told!r}")
    try:
        field["source"].queryText()
        raise Failure("a passphrase field's text can be read")
    except NotImplementedError:
        pass
    findings.append("passphrase typed: no text event, no text to read; notification 'The passphrases differ.'")
    mark = len(reader.events)
    display.run("xdotool", "key", "Escape")
    expect_active("after the passphrase dialog", mark, "Hide ==>")


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
    if GLib is None:
        wm.skip("pyatspi's GObject bindings are missing (scripts/deps test installs python3-pyatspi)")
    for tool in TOOLS:
        if shutil.which(tool) is None:
            wm.skip(tool + " is not installed (scripts/deps test installs it)")

    wm.end_cleanly_on_signals()
    findings = []
    processes = []
    failed = None
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_RUNTIME_DIR=home, GSETTINGS_BACKEND="memory",
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER",
                     "NO_AT_BRIDGE", "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"):
            env.pop(name, None)
        image = os.path.join(home, "sea.bmp")
        write_bmp(image, 64, 48)
        log_path = os.path.join(home, "log")
        logs = open(log_path, "w")
        display = wm.Display(env)
        try:
            processes.append(wm.start_session_bus(env, logs))
            processes.append(wm.start_server(env, logs))
            wm.start_manager("openbox", display, logs, processes)
            # What a screen reader does as it starts: the bus launcher starts on the session bus and
            # every toolkit that starts after it talks to the accessibility bus.
            turned_on = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
                 "variant:boolean:true"], env=env, capture_output=True, text=True, timeout=30)
            if turned_on.returncode != 0:
                wm.skip("the accessibility bus cannot be started: " + turned_on.stderr.strip())
            for name in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_RUNTIME_DIR"):
                os.environ[name] = env[name]
            import pyatspi

            window_process = wm.spawn([program], env, logs)
            processes.append(window_process)
            reader = Reader(pyatspi, window_process.pid)
            window = wm.wait_for("the window to be managed",
                                 lambda: next((w for w in display.clients()
                                               if display.pid_of(w) == window_process.pid), 0))
            run_steps(reader, display, window, image, "HELLO", findings)
        except (Failure, wm.Failure) as failure:
            failed = str(failure)
        finally:
            for process in reversed(processes):
                wm.stop(process)
            wm.stop_the_rest()
            logs.close()
        for line in findings:
            print(line)
        if failed:
            print("FAIL: " + failed)
            with open(log_path) as f:
                sys.stdout.write(f.read()[-3000:])
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
