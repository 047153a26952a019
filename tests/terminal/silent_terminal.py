#!/usr/bin/env python3
# Runs a command on a terminal of its own, as large as this one, that never
# answers the question where its cursor is (ESC [ 6 n): everything else
# passes between the two as it is. Ends with the command's status.
import fcntl
import os
import pty
import select
import sys
import termios
import tty

size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, size)
    os.execvp(sys.argv[1], sys.argv[1:])

saved = termios.tcgetattr(0)
tty.setraw(0)
try:
    while True:
        ready, _, _ = select.select([0, master], [], [])
        if 0 in ready:
            os.write(master, os.read(0, 1024))
        if master in ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                break
            if not data:
                break
            os.write(1, data.replace(b"\x1b[6n", b""))
finally:
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
