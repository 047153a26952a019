// Process signals while a device holds them: the terminal put back and the held output pushed out.
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace zopl {

// How the program sits among the signals of a Unix process. While a console
// device holds them (holdProcessSignals), every signal whose default action
// ends the program first pushes out the output held back, puts the terminal
// back (its saved mode, the hand-back sequence when it was drawn on) and then
// takes its default action. Ctrl+Z puts the terminal back before the stop and
// takes it again on the continue, asking for a full repaint. SIGPIPE is
// ignored, so that a reader that goes away only ends the output. A signal the
// program was started ignoring, or one a host handles itself, stays as it is.
// Everything a handler touches is set up before and is read with
// async-signal-safe calls only.

// Installs the handlers, and a stack for them where the thread has none, at
// the first hold; the last release puts back what was there before, except
// where the program has put a handler of its own in the meantime.
void holdProcessSignals();
void releaseProcessSignals();

// The terminal's mode as found and the raw mode the program runs it in; a
// handler restores the first, a continue sets the second again.
void noteRawMode(const termios& original, const termios& raw);
void noteCookedMode();
// Whether the terminal on standard output is being drawn on, so that a
// handler writes the hand-back sequence.
void noteDrawing(bool drawing);

// A resize and a continue write a byte to `fd` (-1: none), so that a wait
// blocked for input ends and draws it.
void wakeOnSignals(int fd);

// Whether the terminal changed size, or the program was continued after a
// stop, since the last call; each is cleared by reading.
bool takeResized();
bool takeResumed();

// SIGINT, SIGQUIT and SIGHUP are first offered to a watcher thread, which
// calls the control handler, by a byte on `fd` ('i', 'b' or 'h'); -1: none,
// and they end the program at once. endFromWatcher() ends the program by
// `signalNumber` on the main thread, as the handler would have.
void routeControlSignals(int fd);
void endFromWatcher(int signalNumber);

// Ends the program by `signalNumber` from ordinary code, as its handler
// would: held output pushed out, the terminal put back. A signal the program
// ignores ends it with status 128 + the number instead.
[[noreturn]] void endProgram(int signalNumber);

}  // namespace zopl
