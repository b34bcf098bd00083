// The signals by which the system ends a program, taken as a request to quit.
//
// A shutdown or a logout sends SIGTERM to every process of the session before it kills them
// (so does `kill PID`); closing the terminal the program was started from sends SIGHUP, and
// Ctrl+C there SIGINT. By their default action the process dies at once and nothing it holds
// in memory is stored. Once caught, the first of them runs the given end in the event loop:
// the signal handler itself only writes a byte to a pipe that the event loop watches. A
// further signal while the program ends takes its default action at once.
//
// SIGHUP and SIGINT that were ignored when the program started stay ignored: a program started
// with nohup, or in the background of a non-interactive shell, is meant to outlive them.
#pragma once

#include <QString>

#include <functional>

namespace Platform {

// Catches SIGTERM, SIGHUP and SIGINT from now on; the first one to arrive runs end(signal) in
// the event loop. False, with the reason in *why, when the pipe or the handlers could not be
// set up: the signals then keep their actions.
bool CatchEndSignals(std::function<void(int)> end, QString* why = nullptr);

// The signal that asked the program to end, or 0.
int EndSignal();

// Gives the signals back their actions from before CatchEndSignals and forgets a signal
// taken.
void ReleaseEndSignals();

} // namespace Platform
