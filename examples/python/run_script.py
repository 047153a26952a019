#!/usr/bin/env python3
"""A host in Python: zopl's shared library through ctypes, nothing else.

Runs a script on an emulated screen with a loop of its own, until the run
is over however it ends (answering its entries, pressing a key that is not
Enter for its key wait, moving its own clock through its sleep), and prints
the screen, the variables and the checker's findings. The library is found by the system's
search (ldconfig), or named by the environment variable ZOPL_LIBRARY.
"""
import ctypes
import ctypes.util
import os
import sys

(RAN_LINE, WAITING_FOR_KEY, WAITING_FOR_ENTRY, SLEEPING, FINISHED, STOPPED, FAILED,
 VARIABLE_LIMIT, TEXT_LIMIT, BUSY) = range(10)
OK = 0
KEY_RIGHT = 5


class Error(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("message", ctypes.c_char * 512)]


def load():
    name = os.environ.get("ZOPL_LIBRARY") or ctypes.util.find_library("zopl")
    if not name:
        sys.exit("zopl: libzopl.so not found (set ZOPL_LIBRARY)")
    lib = ctypes.CDLL(name)
    p, c = ctypes.c_void_p, ctypes.c_char_p
    size, i64 = ctypes.c_size_t, ctypes.c_int64
    signatures = {
        "zopl_version": (c, []),
        "zopl_context_new_emulated": (p, [ctypes.c_int, ctypes.c_int, ctypes.c_int]),
        "zopl_context_free": (ctypes.c_int, [p]),
        "zopl_context_set_clock": (ctypes.c_int, [p, p, p]),
        "zopl_context_type_text": (size, [p, c, size]),
        "zopl_context_press_key": (ctypes.c_int, [p, ctypes.c_int]),
        "zopl_run_finished": (ctypes.c_int, [p]),
        "zopl_run_state": (ctypes.c_int, [p]),
        "zopl_context_height": (ctypes.c_int, [p]),
        "zopl_context_row": (size, [p, ctypes.c_int, c, size]),
        "zopl_run_new_text": (p, [p, c, size, c, ctypes.POINTER(Error)]),
        "zopl_run_new_file": (p, [p, c, ctypes.POINTER(Error)]),
        "zopl_run_free": (ctypes.c_int, [p]),
        "zopl_run_advance": (ctypes.c_int, [p]),
        "zopl_run_wake_time": (ctypes.c_int, [p, ctypes.POINTER(i64)]),
        "zopl_run_line_number": (ctypes.c_int, [p]),
        "zopl_run_variable_count": (size, [p]),
        "zopl_run_variable_at": (size, [p, size, c, size, ctypes.POINTER(ctypes.c_double)]),
        "zopl_check_text": (p, [c, size]),
        "zopl_findings_count": (size, [p]),
        "zopl_finding_line": (ctypes.c_longlong, [p, size]),
        "zopl_finding_message": (c, [p, size]),
        "zopl_findings_free": (None, [p]),
    }
    for function, (result, arguments) in signatures.items():
        getattr(lib, function).restype = result
        getattr(lib, function).argtypes = arguments
    return lib


def main():
    lib = load()
    print("zopl", lib.zopl_version().decode())
    script = (b'dim n m\ninput "Number"; n\nsleep\ninput "And"; m\nsleep 1500, 1\n'
              b'print "Twice "; n; " is ..."\n')
    context = lib.zopl_context_new_emulated(40, 4, 1)
    if not context:
        sys.exit("zopl: out of memory")
    now = ctypes.c_int64(0)
    clock = ctypes.CFUNCTYPE(ctypes.c_int64, ctypes.c_void_p)(lambda user: now.value)
    if lib.zopl_context_set_clock(context, ctypes.cast(clock, ctypes.c_void_p), None) != OK:
        sys.exit("zopl: the clock was not set")
    error = Error()
    run = lib.zopl_run_new_text(context, script, len(script), b"twice.zopl", ctypes.byref(error))
    if not run:
        sys.exit("zopl: " + error.message.decode())
    # Until the run is over, however it ends: finished, stopped, a limit or failed.
    while not lib.zopl_run_finished(run):
        state = lib.zopl_run_advance(run)
        wake = ctypes.c_int64()
        if state == WAITING_FOR_ENTRY:
            print("line", lib.zopl_run_line_number(run), "asks; typing 21")
            lib.zopl_context_type_text(context, b"21\n", 3)
        elif state == WAITING_FOR_KEY:
            # The key stays for the next entry: Right, which it ignores, not Enter.
            print("line", lib.zopl_run_line_number(run), "waits for a key; pressing Right")
            lib.zopl_context_press_key(context, KEY_RIGHT)
        elif lib.zopl_run_wake_time(run, ctypes.byref(wake)):
            print("line", lib.zopl_run_line_number(run), "sleeps until", wake.value, "ms")
            now.value = wake.value
    print("ended in state", lib.zopl_run_state(run))
    row = ctypes.create_string_buffer(128)
    for index in range(lib.zopl_context_height(context)):
        lib.zopl_context_row(context, index, row, len(row))
        print("|" + row.value.decode("latin-1"))
    value = ctypes.c_double()
    for index in range(lib.zopl_run_variable_count(run)):
        lib.zopl_run_variable_at(run, index, row, len(row), ctypes.byref(value))
        print("variable", row.value.decode(), "=", value.value)
    lib.zopl_run_free(run)
    if not lib.zopl_run_new_file(context, b"/nonexistent/none.zopl", ctypes.byref(error)):
        print("error", error.code, error.message.decode())
    findings = lib.zopl_check_text(b"prin 1\n", 7)
    for index in range(lib.zopl_findings_count(findings)):
        line = lib.zopl_finding_line(findings, index)
        print("check", line, lib.zopl_finding_message(findings, index).decode())
    lib.zopl_findings_free(findings)
    lib.zopl_context_free(context)


if __name__ == "__main__":
    main()
