// The interface language of a temporary package as its users meet it: the package's language
// is whichever one a user of it switched to last, while each user keeps a stored code of
// their own. Header only, for the tests that link the localisation library.
#pragma once

#include "localisation/languages.h"
#include "platform/platform.h"
#include "support/test_support.h"

namespace TestSupport {

// Leaves the package of resources as a switch by any user of it does: the stored language
// folders copied in, code's made the active folder and its texts loaded. This user's stored
// code then becomes storedCode, which may name another language. Without a preferred-languages
// answer set, the system's preferred language is taken to be English. False when the switch
// failed.
inline bool usePackageLanguage(const QString& resources, const QString& code, const QString& storedCode)
{
    copyStoredLanguages(resources);
    if (!Platform::preferredLanguagesHandler)
        Platform::preferredLanguagesHandler = [] { return QStringList{QStringLiteral("en")}; };
    if (!Languages::setlang(code))
        return false;
    Languages::loadActiveFolder();
    Languages::langcode = storedCode;
    return true;
}

} // namespace TestSupport
