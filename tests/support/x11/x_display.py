#!/usr/bin/env python3
"""A private X display (Xvfb) for tests that run the real executable on X.

Prints "PORT <display number>" (flushed) once the server accepts clients and
runs until killed; the server runs in this process's group and goes with it.
"""
import os
import subprocess
import sys


def start_server(number):
    """The server on display :number, or None when that display is taken."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-nolisten", "tcp",
         "-screen", "0", "1024x768x24"],
        pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    answer = b""
    while not answer.endswith(b"\n"):
        piece = os.read(read_end, 64)
        if not piece:
            server.wait()
            os.close(read_end)
            return None
        answer += piece
    os.close(read_end)
    return server


def main():
    # Display numbers from 50 on, never :0, which "PORT 0" could not name.
    for number in range(50, 1000):
        server = start_server(number)
        if server is not None:
            print("PORT %d" % number, flush=True)
            sys.exit(server.wait())
    sys.exit("no free X display")


if __name__ == "__main__":
    main()
