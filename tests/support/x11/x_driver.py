#!/usr/bin/python3
"""Acts on a real program's windows as a user would, through the X server.

  x_driver.py DISPLAY wait TITLE [SECONDS]  waits (a minute unless told) for a window titled TITLE
  x_driver.py DISPLAY click TITLE X Y       a left click at X, Y inside that window (real input, XTEST)
  x_driver.py DISPLAY close TITLE           asks the window to close, as a window manager's close button does

Exit status 0 on success, 1 when the window never appeared.
Needs python3-xlib (the system's python3).
"""
import sys
import time

from Xlib import X, display, protocol
from Xlib.ext import xtest


def find(root, title):
    for child in root.query_tree().children:
        try:
            name = child.get_full_property(root.display.get_atom("_NET_WM_NAME"),
                                           root.display.get_atom("UTF8_STRING"))
            text = name.value.decode("utf-8") if name else child.get_wm_name()
            mapped = child.get_attributes().map_state == X.IsViewable
        except Exception:
            continue
        if text == title and mapped:
            return child
        found = find(child, title)
        if found is not None:
            return found
    return None


def wait_for(conn, title, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        window = find(conn.screen().root, title)
        if window is not None:
            return window
        time.sleep(0.05)
    sys.exit("no window titled %r" % title)


def main():
    conn = display.Display(sys.argv[1])
    action, title = sys.argv[2], sys.argv[3]
    window = wait_for(conn, title, float(sys.argv[4]) if action == "wait" and len(sys.argv) > 4 else 60)
    if action == "click":
        root = conn.screen().root
        origin = window.translate_coords(root, 0, 0)
        x, y = -origin.x + int(sys.argv[4]), -origin.y + int(sys.argv[5])
        xtest.fake_input(conn, X.MotionNotify, x=x, y=y)
        conn.sync()
        time.sleep(0.1)
        xtest.fake_input(conn, X.ButtonPress, 1)
        xtest.fake_input(conn, X.ButtonRelease, 1)
    elif action == "close":
        protocols = conn.get_atom("WM_PROTOCOLS")
        delete = conn.get_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
    conn.sync()


if __name__ == "__main__":
    main()
