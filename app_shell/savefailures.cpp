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

void tellOnce(const QString& text, const QString& reason)
{
    if (!told.isEmpty() && reason == told)
        return;
    told = reason;
    Platform::MsgBox(text);
}

void tell(const QString& folder, const QString& path, const QString& error)
{
    // The reason without the file it concerns: the next file fails for the same one.
    tellOnce(Languages::getlang(Languages::lang_msgbox_cannotsavefiles(), QDir::toNativeSeparators(folder),
                                detail(error, folder)),
             error.startsWith(path) ? error.mid(path.size()) : error);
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
