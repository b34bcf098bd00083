// Failed saves as the user is told of them: with the system's reason, and once.
#pragma once

#include <QString>

namespace SaveFailures {

// The write helper's error (the path, then the system's reason) as a box shows it, with the
// folder in front of the file's name left out: "Preferenced181: No space left on device".
QString detail(const QString& error, const QString& folder);

// Tells the user that files could not be saved in folder, with the reason: error as the write
// helper gave it for the file at path. A failure for a reason told already is not told again
// until the user has acted (forget): a start on a full disk, which tries the factory charts,
// the chart list and the preferences in turn, shows one box.
void tell(const QString& folder, const QString& path, const QString& error);

// Shows text, a failure's message naming reason, unless a failure for that reason was told
// already and waits for the user's next action (as tell does).
void tellOnce(const QString& text, const QString& reason);

// How many failures were passed to tell or tellOnce in this run, whether shown or left out as
// told already: each names a reason the user has been told of. A caller that compares the
// count before and after a step learns whether the step failed for such a reason, whatever the
// user did meanwhile; what follows from that failure (no chart could be installed, so none is
// available) is then not told.
int failuresTold();

// Forgets the failures told. Called when the user presses a key or a mouse button anywhere
// but in a message box: a save the user asks for after that is told again.
void forget();

// While one exists, the program saves as it ends (the main window closing). A failure for a
// reason told at any time in this run is not told again, also when the user has acted since:
// the press that ended the program is no request to hear of it twice, and nothing is left to
// act in. A failure for a reason not told yet is told.
class Ending {
public:
    Ending();
    ~Ending();
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
};

// While one exists, the program opens a window it asked for itself (the window a start or a
// finished step asked the main window to open). As while Ending, a failure for a reason told
// in this run is not told again, also when the user has acted since; a new reason is told.
class OwnOpening {
public:
    OwnOpening();
    ~OwnOpening();
    OwnOpening(const OwnOpening&) = delete;
    OwnOpening& operator=(const OwnOpening&) = delete;
};

// True while an Ending or an OwnOpening exists: a save asked for then and made later is told
// of as it would have been then.
bool toldInRunOnlyNow();

// Forgets every failure told in this run, as at the program's start.
void clearRun();

} // namespace SaveFailures
