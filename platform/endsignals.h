// The signals by which the system ends a program, taken as a request to quit.
//
// A shutdown or a logout stops the session: SIGTERM to every process of it and, at once,
// SIGHUP (`kill PID` sends SIGTERM alone); closing the terminal the program was started from
// sends SIGHUP, twice within a few milliseconds (the shell's and the terminal's), and Ctrl+C
// there SIGINT. By their default action the process dies at once and nothing it holds in
// memory is stored. Once caught, the first of them runs the given end in the event loop: the
// signal handler itself only writes a byte to a pipe that the event loop watches. The signals
// that follow while the program ends are part of the same end, whatever their kind and number:
// real senders send two together. Only a signal that comes once the end has run for
// EndForcedAfterMs forces it: it takes its default action at once, for an end that does not
// finish.
//
// SIGHUP and SIGINT that were ignored when the program started stay ignored: a program started
// with nohup, or in the background of a non-interactive shell, is meant to outlive them.
#pragma once

#include <QString>

#include <functional>

namespace Platform {

// How long the end runs before a further signal forces it. Tests shorten it.
inline int EndForcedAfterMs = 3000;

// Catches SIGTERM, SIGHUP and SIGINT from now on; the first one to arrive runs end(signal) in
// the event loop, and those that follow it are part of that end. False, with the reason in
// *why, when the pipe or the handlers could not be set up: the signals then keep their
// actions.
bool CatchEndSignals(std::function<void(int)> end, QString* why = nullptr);

// The signal that asked the program to end, or 0.
int EndSignal();

// Gives the signals back their actions from before CatchEndSignals and forgets a signal
// taken.
void ReleaseEndSignals();

// Ends the process by signal once its own end is done: the signal's default action is
// restored and the signal raised again, so that the parent sees the program ended by it (a
// shell script run from a terminal then stops on Ctrl+C, as for any program). Does not
// return.
[[noreturn]] void EndBySignal(int signal);

} // namespace Platform
