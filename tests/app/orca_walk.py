#!/usr/bin/python3
"""Walks through the window as a person using Orca would, slowly enough for each thing to be said,
and prints what Orca said at each step (from its debug log; key echo left out). Not run by ctest:
Orca is not among the test packages and its speech depends on timing. Needs orca, openbox, Xvfb,
xdotool and Debian's python3-pyatspi.

Usage: orca_walk.py PROGRAM
"""

import os
import re
import subprocess
import sys
import tempfile
import time

import accessibility
import window_managers as wm

RECORD = re.compile(r"^(\d+):(\d+):([\d.]+) - ", re.M)
# What is said, then the voice's settings in braces or brackets.
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:[\[{].*)?$", re.S)
KEY_ECHO = re.compile(r"[^ ]{1,12} |left (alt|shift|control) ")


def seconds_today(hours, minutes, seconds):
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def now_today():
    t = time.time()
    local = time.localtime(t)
    return seconds_today(local.tm_hour, local.tm_min, local.tm_sec) + t % 1


def spoken(log):
    """What Orca said, with when, from its debug log: a record runs to the next time stamp, and what
    is said may take several lines."""
    said = []
    starts = list(RECORD.finditer(log))
    for i, start in enumerate(starts):
        record = log[start.end():starts[i + 1].start() if i + 1 < len(starts) else len(log)]
        match = SPEECH.match(record)
        if match is None:
            continue
        text = " ".join(match.group(1).split())
        if not KEY_ECHO.fullmatch(text + " "):
            said.append((seconds_today(*start.group(1, 2, 3)), text))
    return said


def walk(display, image, step):
    def press(*keys, pause=1.5):
        display.run("xdotool", "key", *keys)
        time.sleep(pause)

    for _ in range(9):
        step("Tab")
        press("Tab")
    step("File menu, Down")
    press("alt+f")
    press("Down")
    step("Return: Open Image File")
    press("Return", pause=2.5)
    step("the image's name, Return")
    display.run("xdotool", "key", "ctrl+a")
    display.run("xdotool", "type", "--delay", "30", image)
    time.sleep(0.5)
    press("Return", pause=2.5)
    step("Tab")
    press("Tab")
    step("Tab")
    press("Tab")
    step("Shift+Tab twice")
    press("shift+Tab", pause=0.7)
    press("shift+Tab")
    step("type HELLO")
    display.run("xdotool", "type", "--delay", "60", "HELLO")
    time.sleep(1.5)
    step("Tab three times")
    for pause in (0.7, 0.7, 1.5):
        press("Tab", pause=pause)
    step("Return: Hide ==>")
    press("Return", pause=4)
    step("Return: OK")
    press("Return", pause=2.5)
    step("Tab four times")
    for pause in (0.7, 0.7, 0.7, 1.5):
        press("Tab", pause=pause)
    step("Passphrase menu, Return")
    press("alt+p")
    press("Return", pause=2.5)
    step("type abc")
    display.run("xdotool", "type", "--delay", "60", "abc")
    time.sleep(1.5)
    step("Tab, type abd")
    press("Tab", pause=1)
    display.run("xdotool", "type", "--delay", "60", "abd")
    time.sleep(2)
    step("Escape")
    press("Escape", pause=2.5)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
    # Orca will not start beside another of the same user's, and --replace would kill that one.
    if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True).returncode == 0:
        print("another Orca of this user is running; stop it first", file=sys.stderr)
        return 1
    wm.end_cleanly_on_signals()
    steps = []
    processes = []
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ)
        env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_RUNTIME_DIR=home, GSETTINGS_BACKEND="memory",
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        speech_log = os.path.join(home, "orca.log")
        image = os.path.join(home, "sea.bmp")
        accessibility.write_bmp(image, 64, 48)
        with open(os.path.join(home, "log"), "w") as logs:
            try:
                processes.append(wm.start_session_bus(env, logs))
                processes.append(wm.start_server(env, logs))
                display = wm.Display(env)
                wm.start_manager("openbox", display, logs, processes)
                processes.append(wm.spawn(["orca", "--debug-file=" + speech_log], env, logs))
                time.sleep(6)
                window_process = wm.spawn([program], env, logs)
                processes.append(window_process)
                wm.wait_for("the window to be managed",
                            lambda: any(display.pid_of(w) == window_process.pid for w in display.clients()))
                time.sleep(3)
                walk(display, image, lambda label: steps.append((now_today(), label)))
            finally:
                for process in reversed(processes):
                    wm.stop(process)
                wm.stop_the_rest()
        with open(speech_log, errors="replace") as f:
            said = spoken(f.read())
    for i, (start, label) in enumerate(steps):
        end = steps[i + 1][0] if i + 1 < len(steps) else float("inf")
        print(f"{label}: " + " | ".join(text for at, text in said if start <= at < end))
    return 0


if __name__ == "__main__":
    sys.exit(main())
