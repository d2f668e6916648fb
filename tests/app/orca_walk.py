#!/usr/bin/python3
"""Walks through the window as a person using Orca would, slowly enough for each thing to be said,
and prints what Orca said at each step (from its debug log; key echo left out). Not run by ctest:
Orca is not among the test packages and its speech depends on timing. Needs orca, openbox, Xvfb,
xdotool and Debian's python3-pyatspi.

Usage: orca_walk.py PROGRAM
"""

import os
import re
import sys
import tempfile
import time

import accessibility
import window_managers as wm

SPEECH = re.compile(r"(\d+):(\d+):([\d.]+) - SPEECH OUTPUT: '(.*)'\s*\{")
KEY_ECHO = re.compile(r"[^ ]{1,12} |left (alt|shift|control) ")


def seconds_today(hours, minutes, seconds):
    return int(hours) * 3600 + int(minutes) * 60 + float(seconds)


def now_today():
    t = time.time()
    local = time.localtime(t)
    return seconds_today(local.tm_hour, local.tm_min, local.tm_sec) + t % 1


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


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program = sys.argv[1]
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
                processes.append(wm.spawn(["orca", "--replace", "--debug-file=" + speech_log], env, logs))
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
        said = []
        with open(speech_log, errors="replace") as f:
            for line in f:
                match = SPEECH.match(line)
                if match and not KEY_ECHO.fullmatch(match.group(4)):
                    said.append((seconds_today(*match.group(1, 2, 3)), match.group(4)))
    for i, (start, label) in enumerate(steps):
        end = steps[i + 1][0] if i + 1 < len(steps) else float("inf")
        print(f"{label}: " + " | ".join(text for at, text in said if start <= at < end))
    return 0


if __name__ == "__main__":
    sys.exit(main())
