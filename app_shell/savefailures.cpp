#include "app_shell/savefailures.h"

#include "localisation/languages.h"
#include "platform/platform.h"

#include <QDir>

namespace SaveFailures {

namespace {

// The reason last told; empty when none waits for the user.
QString told;

} // namespace

QString detail(const QString& error, const QString& folder)
{
    const QString prefix = folder + QLatin1Char('/');
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}

void tell(const QString& folder, const QString& path, const QString& error)
{
    // The reason without the file it concerns: the next file fails for the same one.
    const QString reason = error.startsWith(path) ? error.mid(path.size()) : error;
    if (!told.isEmpty() && reason == told)
        return;
    told = reason;
    Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotsavefiles(), QDir::toNativeSeparators(folder),
                                        detail(error, folder)));
}

bool awaitingUser()
{
    return !told.isEmpty();
}

void forget()
{
    told.clear();
}

} // namespace SaveFailures
