#include "app_shell/savefailures.h"

#include "localisation/languages.h"
#include "platform/platform.h"

#include <QDir>
#include <QSet>

namespace SaveFailures {

namespace {

// The reason last told; empty when none waits for the user.
QString told;
// Every reason told in this run.
QSet<QString> toldInRun;
// Above zero while the program saves as it ends or opens a window it asked for itself: no
// reason told in this run is told again.
int toldInRunOnly = 0;
// The failures passed to tellOnce in this run.
int failures = 0;

} // namespace

QString detail(const QString& error, const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/');
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void tellOnce(const QString& text, const QString& reason)
{
    ++failures;
    if (!told.isEmpty() && reason == told)
        return;
    // Also when this one is not shown: what follows from it is not told either.
    told = reason;
    if (toldInRunOnly > 0 && toldInRun.contains(reason))
        return;
    toldInRun.insert(reason);
    Platform::MsgBox(text);
}

void tell(const QString& folder, const QString& path, const QString& error)
{
    // The reason without the file it concerns: the next file fails for the same one.
    tellOnce(Languages::getlang(Languages::lang_msgbox_cannotsavefiles(), QDir::toNativeSeparators(folder),
                                detail(error, folder)),
             error.startsWith(path) ? error.mid(path.size()) : error);
}

int failuresTold()
{
    return failures;
}

void forget()
{
    told.clear();
}

Ending::Ending()
{
    ++toldInRunOnly;
}

Ending::~Ending()
{
    --toldInRunOnly;
}

OwnOpening::OwnOpening()
{
    ++toldInRunOnly;
}

OwnOpening::~OwnOpening()
{
    --toldInRunOnly;
}

bool toldInRunOnlyNow()
{
    return toldInRunOnly > 0;
}

void clearRun()
{
    told.clear();
    toldInRun.clear();
}

} // namespace SaveFailures
