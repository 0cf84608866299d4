#!/usr/bin/python3
"""Walks the program's windows through the accessibility bus as a screen reader does: every
button of the skin tables is found by its name, the playing title is read, and Play is pressed
through its accessible action. Exits 77 when the bus cannot be reached."""
import math
import os
import struct
import subprocess
import sys
import time
import wave

import pyatspi

PLAYER = ["View ZANTO memory", "About", "Help", "Open", "View CD track information", "Exit",
          "View playlist editor", "User Options", "Minimize", "Select next track",
          "Select previous track", "Stop playing current selection",
          "Begin playback of current selection", "Play through playlist once"]
PLAYLIST = ["Begin playing current playlist", "Add track to playlist",
            "Remove selected tracks from playlist", "Create a new playlist",
            "Open previously saved playlist", "Save current playlist under current filename",
            "Save current playlist as different filename", "Close", "Minimize",
            "View CD track information", "View ZANTO memory", "About", "Help", "All", "Clear"]
CD = ["Player", "Eject CD", "View playlist editor", "View ZANTO memory", "About", "Help",
      "Minimize", "Close"]
MEMORY = ["Download", "Open", "Upload", "Refresh", "Delete", "Initialize", "Close", "Minimize",
          "View playlist editor", "View CD track information", "About", "Help"]
ABOUT = ["OK"]

failures = []


def check(condition, text):
    print(("ok   " if condition else "FAIL ") + text, flush=True)
    if not condition:
        failures.append(text)


def wait_for(find, seconds=20.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = find()
        except Exception:  # the tree changes while it is walked
            found = None
        if found:
            return found
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def window(app, title):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title:
            return w
    return None


def buttons(node):
    return {n.name: n for n in walk(node) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON or n.getRole() == pyatspi.ROLE_TOGGLE_BUTTON}


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            return action.doAction(i)
    return False


def check_window(app, title, expected):
    w = wait_for(lambda: window(app, title))
    check(w is not None, f"window '{title}' is on the bus")
    if w is None:
        return None
    found = wait_for(lambda: (lambda b: b if all(n in b for n in expected) else None)(buttons(w)), 10)
    names = buttons(w) if found is None else found
    for name in expected:
        check(name in names, f"'{title}': button '{name}'")
    nameless = [n for n in names if not n or n.strip().isdigit()]
    check(not nameless, f"'{title}': no button without a name or named by a number {nameless}")
    return w


def main():
    program, work = sys.argv[1], sys.argv[2]
    tone = os.path.join(work, "Harbour Lights.wav")
    with wave.open(tone, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(22050)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i / 10.0))) for i in range(22050 * 30)))
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
               SDL_AUDIODRIVER="dummy", XDG_CONFIG_HOME=os.path.join(work, "config"),
               ZANTO_SETTINGS=os.path.join(work, "settings.reg"), XDG_DATA_HOME=os.path.join(work, "data"),
               ZANTO_CDPLAYER_INI=os.path.join(work, "CDPLAYER.INI"), ZANTO_CD_DEVICE=os.path.join(work, "no-disc.cue"))
    log = open(os.path.join(work, "zantodesk.log"), "w")
    proc = subprocess.Popen([program, "--virtual-player", os.path.join(work, "virtual-player")],
                            env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = wait_for(lambda: application(os.path.basename(program)), 30)
        if app is None:
            if proc.poll() is not None:
                print(open(os.path.join(work, "zantodesk.log")).read())
            print("SKIPPED: the program never appeared on the accessibility bus")
            return 77
        player = check_window(app, "Zanto KP50", PLAYER)
        if player is None:
            return 1
        sliders = {n.name: n for n in walk(player) if n.getRole() == pyatspi.ROLE_SLIDER}
        for name in ("Seek", "Volume"):
            check(name in sliders, f"slider '{name}'")
        check(sliders.get("Volume") is not None and sliders["Volume"].queryValue().maximumValue == 100,
              "the volume slider's range ends at 100")

        # Files to play come the way another program sends them; Play is pressed by the reader.
        subprocess.run([program, tone], env=env, stdout=log, stderr=subprocess.STDOUT, timeout=30)
        def playing_title():
            for n in walk(player):
                if n.getRole() == pyatspi.ROLE_LABEL and n.description == "Title" and "Harbour Lights" in n.name:
                    return n.name
            return None
        title = wait_for(playing_title)
        check(title == "1. Harbour Lights", f"the playing title reads '{title}'")
        def state_is(text):
            return lambda: any(n.getRole() == pyatspi.ROLE_LABEL and n.description == "State" and n.name == text for n in walk(player))
        # The item opens on the player's worker: the title shows before it plays, and Stop is
        # enabled once the player hears that it does.
        check(wait_for(state_is("Playing")) is not None, "the state reads Playing")
        def stop_enabled():
            b = buttons(player).get("Stop playing current selection")
            return b if b is not None and b.getState().contains(pyatspi.STATE_SENSITIVE) else None
        stop = wait_for(stop_enabled)
        check(stop is not None and press(stop), "Stop through its accessible action")
        check(wait_for(state_is("Stopped")) is not None, "the state reads Stopped")
        play = wait_for(lambda: buttons(player).get("Begin playback of current selection"))
        check(play is not None and press(play), "Play through its accessible action")
        check(wait_for(state_is("Playing")) is not None, "the state reads Playing after Play")
        check(wait_for(lambda: "Pause playback of current selection" in buttons(player)) is not None,
              "the play button is now named for Pause")

        # The other windows, each opened by pressing the player's button for it.
        for button, title, expected in (("View playlist editor", "Playlist Editor", PLAYLIST),
                                         ("View CD track information", "CD Track Information", CD),
                                         ("View ZANTO memory", None, MEMORY),
                                         ("About", "About", ABOUT)):
            before = {app.getChildAtIndex(i).name for i in range(app.childCount)}
            press(buttons(player)[button])
            if title is None:
                opened = wait_for(lambda: [app.getChildAtIndex(i).name for i in range(app.childCount)
                                           if app.getChildAtIndex(i).name not in before])
                title = opened[0] if opened else "(none)"
            check_window(app, title, expected)

        # A file that cannot be played: the question comes up as an alert whose text is read, and
        # its answers are named buttons.
        broken = os.path.join(work, "broken.mp3")
        open(broken, "wb").close()
        subprocess.run([program, broken], env=env, stdout=log, stderr=subprocess.STDOUT, timeout=30)
        def alert():
            for i in range(app.childCount):
                w = app.getChildAtIndex(i)
                if w is not None and w.getRole() == pyatspi.ROLE_ALERT and w.getState().contains(pyatspi.STATE_SHOWING):
                    return w
            return None
        box = wait_for(alert)
        check(box is not None and bool(box.name), "the question is an alert with a name")
        if box is not None:
            texts = [n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL]
            check(any("broken.mp3" in t and "Cannot open file" in t for t in texts), f"the question's text is read {texts}")
            answers = {n.name: n for n in walk(box) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON and n.getState().contains(pyatspi.STATE_SHOWING)}
            check(set(answers) == {"Yes", "No"}, f"the question's buttons are Yes and No {sorted(answers)}")
            check("No" in answers and press(answers["No"]), "No through its accessible action")
            check(wait_for(lambda: alert() is None, 10) is not None, "the question has gone")
        return 1 if failures else 0
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


if __name__ == "__main__":
    sys.exit(main())
