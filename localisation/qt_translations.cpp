// Qt's own texts (standard buttons, file dialog labels) in the interface language.
#include "localisation/languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace Languages {

QString qtTranslationName(const QString& code)
{
    static const struct {
        const char* code;
        const char* catalogue;
    } names[] = {
        {"it", "it"}, {"no", "nn"}, {"pt", "pt_BR"}, {"es", "es"}, {"zh_CN", "zh_CN"},
    };
    for (const auto& n : names) {
        if (code.compare(QLatin1String(n.code), Qt::CaseInsensitive) == 0)
            return QLatin1String(n.catalogue);
    }
    return QString();
}

bool installQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Owned by the application object; deleting it removes it from the application.
    static QPointer<QTranslator> installed;
    delete installed.data();

    const QString name = qtTranslationName(languageinforce());
    if (name.isEmpty())
        return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_") + name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace Languages
