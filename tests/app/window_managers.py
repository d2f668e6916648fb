#!/usr/bin/env python3
"""Runs the window under one X11 window manager on an X server of its own, as a person would use it:
the focus at start, after a message box, after a file dialog, and Alt+Tab back from a window that
covers it. Prints one line of findings; exits 77 (skipped) where the manager or the X tools are
missing, 1 where a check fails.

Usage: window_managers.py MANAGER PROGRAM
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# How each manager is started on a bare X server: no session manager, no compositor.
COMMANDS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    "fluxbox": ["fluxbox"],
    "icewm": ["icewm"],
    "metacity": ["metacity", "--sm-disable", "--compositor=none"],
    "marco": ["marco", "--sm-disable", "--no-composite"],
}
# These leave a window that skips the taskbar out of Alt+Tab too, so there the window stays in the
# taskbar; everywhere else it stays out.
IN_TASKBAR = {"xfwm4", "metacity", "marco"}
TOOLS = ["Xvfb", "dbus-daemon", "xprop", "xwininfo", "xdotool", "xlogo"]

CLIENT_WIDTH, CLIENT_HEIGHT = 973, 642  # the window's client area under its menu bar
HIDE_BUTTON = (440 + 44, 456 + 16)  # the middle of "Hide ==>" in the client area
TIMEOUT = 15.0


class Failure(Exception):
    pass


def skip(message):
    print("SKIP: " + message)
    sys.exit(77)


def wait_for(what, condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


class Display:
    def __init__(self, env):
        self.env = env

    def run(self, *args):
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=30)
        return result.stdout if result.returncode == 0 else ""

    def prop(self, window, name):
        """The property's value as xprop prints it after '=' or '#', or None where it is unset."""
        where = ["-root"] if window is None else ["-id", str(window)]
        out = self.run("xprop", *where, "-notype", name)
        for sep in (" = ", " # "):
            if sep in out:
                return out.split(sep, 1)[1].strip()
        return None

    def window_prop(self, window, name):
        value = self.prop(window, name)
        try:
            return [int(w, 16) for w in value.split(", ")] if value else []
        except ValueError:
            return []

    def active(self):
        return next(iter(self.window_prop(None, "_NET_ACTIVE_WINDOW")), 0)

    def input_focus(self):
        out = self.run("xdotool", "getwindowfocus")
        return int(out) if out.strip().isdigit() else 0

    def stacking(self):
        """The windows on the root window, bottom first: the frames the manager puts clients in."""
        out = self.run("xwininfo", "-root", "-children")
        return [int(line.split()[0], 16) for line in reversed(out.splitlines()) if line.strip().startswith("0x")]

    def frame(self, window):
        """The window's ancestor on the root window."""
        while True:
            out = self.run("xwininfo", "-tree", "-id", str(window))
            fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
            root, parent = fields.get("Root window id", ""), fields.get("Parent window id", "")
            if not parent or parent.split()[0] == root.split()[0]:
                return window
            window = int(parent.split()[0], 16)

    def clients(self):
        return self.window_prop(None, "_NET_CLIENT_LIST")

    def pid_of(self, window):
        value = self.prop(window, "_NET_WM_PID")
        return int(value) if value and value.isdigit() else None

    def client_titled(self, title):
        return next((w for w in self.clients() if self.prop(w, "WM_NAME") == '"' + title + '"'), 0)

    def states(self, window):
        value = self.prop(window, "_NET_WM_STATE")
        return set(value.split(", ")) if value else set()

    def size(self, window):
        out = self.run("xwininfo", "-id", str(window))
        fields = dict(line.strip().split(": ", 1) for line in out.splitlines() if ": " in line)
        return int(fields.get("Width", 0)), int(fields.get("Height", 0))

    def shown(self, pid):
        """The program's mapped top-level windows, menus among them."""
        return self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()

    def describe(self):
        """What the manager shows, for a failure's message."""
        names = {w: self.prop(w, "WM_NAME") for w in self.clients()}
        return (f"clients {names}, stacking {self.stacking()}, active {self.active()}, "
                f"focus {self.input_focus()}")

    def manager_name(self):
        check = self.window_prop(None, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return None
        name = self.prop(check[0], "_NET_WM_NAME")
        return name.strip('"') if name else None


# The process group of everything the test starts, and whatever that starts in turn keeps.
group = 0


def end_cleanly_on_signals():
    """A test stopped by a signal (a timeout's SIGTERM, a closed terminal) still ends what it started."""
    for sig in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))


def spawn(args, env, logs, **options):
    global group
    process = subprocess.Popen(args, env=env, stdout=logs, stderr=logs, process_group=group, **options)
    group = group or process.pid
    return process


def stop(process):
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def stop_the_rest():
    """Ends what the started processes started in turn and left behind: the services the session
    bus starts detach from it (xfconfd, which writes in the temporary home as it ends), but keep
    the group."""
    if not group:
        return

    def members():
        found = []
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # The command name, in parentheses, may hold spaces: the fields follow the last ')'.
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[0] != "Z" and int(fields[2]) == group:
                found.append(int(entry))
        return found

    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in members():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while members() and time.monotonic() < deadline:
            time.sleep(0.05)


def start_server(env, logs):
    """Xvfb on the first free display, which it reports itself (no race with parallel tests)."""
    read, write = os.pipe()
    server = spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"], env, logs,
                   pass_fds=[write])
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        skip("no X server could be started")
    env["DISPLAY"] = ":" + number
    return server


def start_session_bus(env, logs):
    """A session bus of the test's own, as a desktop session has: xfwm4 reads its settings (Alt+Tab
    among them) over it from xfconfd, which the bus starts and which ends with it."""
    read, write = os.pipe()
    bus = spawn(["dbus-daemon", "--session", "--nofork", "--print-address=" + str(write)], env, logs,
                pass_fds=[write])
    os.close(write)
    with os.fdopen(read) as pipe:
        address = pipe.readline().strip()
    if not address:
        raise Failure("no session bus could be started")
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    return bus


def start_manager(manager, display, logs, processes):
    processes.append(spawn(COMMANDS[manager], display.env, logs))
    wait_for(manager + " to announce itself", display.manager_name)
    # A manager may announce itself before it takes windows on, and openbox drops the windows mapped
    # in between: map a probe until one is managed.
    deadline = time.monotonic() + TIMEOUT
    while True:
        probe = spawn(["xlogo", "-title", "probe", "-geometry", "100x100+0+0"], display.env, logs)
        try:
            wait_for(manager + " to manage a window", lambda: display.client_titled("probe"), timeout=2)
            managed = True
        except Failure:
            managed = False
        probe.terminate()
        probe.wait()
        if managed:
            break
        if time.monotonic() > deadline:
            raise Failure(f"{manager} managed no window: {display.describe()}")
    wait_for("the probe window to go", lambda: not display.client_titled("probe"))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in COMMANDS:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    manager, program = sys.argv[1], sys.argv[2]
    end_cleanly_on_signals()
    for tool in [COMMANDS[manager][0]] + TOOLS:
        if shutil.which(tool) is None:
            skip(tool + " is not installed (scripts/deps test installs it)")

    findings = {}
    processes = []
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        # The managers write their settings under HOME; no session bus or dconf of the user's.
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_RUNTIME_DIR=home, GSETTINGS_BACKEND="memory",
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        # fluxbox's wallpaper script puts up a message box where it finds no wallpaper setter: one more
        # window to Alt+Tab to. Any command will do for it to find, as there is no wallpaper to set.
        env["wpsetters"] = "true"
        # No accessibility bus: GTK would start one that outlives the test.
        env["NO_AT_BRIDGE"] = "1"
        for name in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            env.pop(name, None)
        text = os.path.join(home, "note.txt")
        with open(text, "w") as f:
            f.write("HELLO\n")
        log_path = os.path.join(home, "log")
        logs = open(log_path, "w")
        display = Display(env)
        try:
            processes.append(start_session_bus(env, logs))
            processes.append(start_server(env, logs))
            start_manager(manager, display, logs, processes)
            findings["manager"] = display.manager_name()
            run_checks(manager, program, display, logs, processes, findings)
        except Failure as failure:
            states = ", ".join(f"{p.args[0]} {'runs' if p.poll() is None else 'exited ' + str(p.returncode)}"
                               for p in processes)
            findings.setdefault("failed", f"{failure} (on {env.get('DISPLAY')}: {states})")
        finally:
            for process in reversed(processes):
                stop(process)
            stop_the_rest()
            logs.close()
        report = ", ".join(f"{k} {v}" for k, v in findings.items() if k not in ("failed", "manager"))
        print(f"{manager} ({findings.get('manager')}): {report}")
        if "failed" in findings:
            print("FAIL: " + findings["failed"])
            with open(log_path) as f:
                sys.stdout.write(f.read()[-4000:])
            return 1
    return 0


def run_checks(manager, program, display, logs, processes, findings):
    text = os.path.join(display.env["HOME"], "note.txt")
    window_process = spawn([program], display.env, logs)
    processes.append(window_process)
    window = wait_for("the window to be managed",
                      lambda: next((w for w in display.clients() if display.pid_of(w) == window_process.pid), 0))

    def focused():
        return display.active() == window and display.input_focus() == window

    def check(name, condition, what):
        try:
            wait_for(what, condition)
            findings[name] = "yes"
        except Failure as failure:
            findings[name] = "NO"
            raise Failure(f"{failure}: {display.describe()}") from None

    def dialog_of_window():
        active = display.active()
        return active if active != window and window in display.window_prop(active, "WM_TRANSIENT_FOR") else 0

    check("focus at start", focused, "the window to have the focus at start")

    # A message box: "Hide ==>" with no image loaded refuses in one.
    width, height = display.size(window)
    if width != CLIENT_WIDTH or height <= CLIENT_HEIGHT:
        raise Failure(f"the window is {width}x{height}, not {CLIENT_WIDTH} wide with a menu bar")
    x, y = HIDE_BUTTON
    display.run("xdotool", "mousemove", "--window", str(window), str(x), str(height - CLIENT_HEIGHT + y), "click", "1")
    box = wait_for("a message box to take the focus", dialog_of_window)
    display.run("xdotool", "key", "Escape")
    wait_for("the message box to close", lambda: box not in display.clients())
    check("after a box", focused, "the window to have the focus after the message box")

    # A file dialog, File > Open Plaintext File, accepted on the name of a text file.
    shown = len(display.shown(window_process.pid))
    display.run("xdotool", "key", "alt+f")
    wait_for("the File menu to open", lambda: len(display.shown(window_process.pid)) > shown)
    display.run("xdotool", "key", "o")
    dialog = wait_for("the file dialog to take the focus", dialog_of_window)
    display.run("xdotool", "key", "ctrl+a")
    display.run("xdotool", "type", "--delay", "5", text)
    display.run("xdotool", "key", "Return")
    wait_for("the file dialog to be accepted", lambda: dialog not in display.clients())
    check("after a dialog", focused, "the window to have the focus after the file dialog")

    # Another window over it, then Alt+Tab.
    cover = spawn(["xlogo", "-title", "cover", "-geometry", "1200x850+0+0"], display.env, logs)
    processes.append(cover)
    other = wait_for("the covering window to be managed", lambda: display.client_titled("cover"))
    display.run("xdotool", "windowactivate", str(other))
    wait_for("the covering window to take the focus", lambda: display.active() == other)

    def on_top():
        order = display.stacking()
        mine, theirs = display.frame(window), display.frame(other)
        return mine in order and theirs in order and order.index(mine) > order.index(theirs)

    wait_for("the covering window to be on top", lambda: not on_top())
    # Managers act on Alt+Tab when Alt goes up; some ignore a Tab that comes at once.
    display.run("xdotool", "keydown", "alt")
    time.sleep(0.2)
    display.run("xdotool", "key", "Tab")
    time.sleep(0.2)
    display.run("xdotool", "keyup", "alt")
    try:
        check("Alt+Tab back", lambda: focused() and on_top(), "Alt+Tab to bring the window back")
    finally:
        in_taskbar = "_NET_WM_STATE_SKIP_TASKBAR" not in display.states(window)
        findings["in taskbar"] = "yes" if in_taskbar else "no"
    if in_taskbar != (manager in IN_TASKBAR):
        raise Failure("the window is " + ("" if in_taskbar else "not ") + "in the taskbar")


if __name__ == "__main__":
    sys.exit(main())
