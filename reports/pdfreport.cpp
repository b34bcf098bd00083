// The report writer: where the report goes, the document's set-up, the choice of the
// report fonts among the installed ones, the pages and the final save.
#include "reports/pdfreport.h"

#include "app_shell/app.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace PdfReport {

QString mainResultText(const char* field)
{
    MainWindowServices* services = Windows::existingMainwindowIfAny();
    return services ? services->resultText(field) : QString();
}

int32_t pagecount(int32_t patches)
{
    return static_cast<int32_t>(std::trunc(static_cast<double>(patches) / 47.0 + 1.0));
}

QString suggestedFileName(const QString& jobText)
{
    QString name = jobText + QStringLiteral(" - Quorvanel report.pdf");
    name.replace(QChar('/'), QChar('_'));
    name.remove(QChar(0));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A Documents folder that does not exist would leave the dialog in the working folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(name);
}

QString reportFileName(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".pdf");
}

const QStringList& latinCandidates()
{
    static const QStringList list{
        QStringLiteral("ArialMT"),       QStringLiteral("Arial"),         QStringLiteral("Helvetica"),
        QStringLiteral("Tahome"),        QStringLiteral("Futura-Medium"), QStringLiteral("Lucida Grande"),
        QStringLiteral("Verdana"),       QStringLiteral("LiberationSans"), QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVuSans")};
    return list;
}

const QStringList& chineseCandidates()
{
    static const QStringList list{
        QStringLiteral("SIL-Hei-Med-Jian"),       QStringLiteral("STHeiti"),
        QStringLiteral("STFangsong"),             QStringLiteral("LiHeiPro"),
        QStringLiteral("LiGothicMed"),            QStringLiteral("WenQuanYiMicroHei"),
        QStringLiteral("WenQuanYi Micro Hei"),    QStringLiteral("NotoSansCJKsc-Regular"),
        QStringLiteral("Noto Sans CJK SC")};
    return list;
}

bool isReportFontName(const QString& name)
{
    static const QSet<QString> candidates = [] {
        QSet<QString> names(latinCandidates().begin(), latinCandidates().end());
        for (const QString& c : chineseCandidates())
            names.insert(c);
        return names;
    }();
    return candidates.contains(name) || (!name.isEmpty() && name == Languages::pdffontlatin);
}

namespace {

QString firstHeld(const QStringList& candidates, const std::vector<QString>& available)
{
    for (const QString& c : candidates)
        if (std::find(available.begin(), available.end(), c) != available.end())
            return c;
    return QString();
}

// The report's texts are those in force, from the package's language, which another user of
// the package may have switched: this user's stored code does not tell which they are.
bool isChineseInterface()
{
    const QString inForce = Languages::languageinforce();
    for (const char* code : {"zh_SC", "zh_TW", "zh_CN"})
        if (inForce.compare(QLatin1String(code), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString installedFamily(const QStringList& candidates)
{
    // The names the report's font choice accepts: an embeddable installed face's PostScript
    // or family name (DynaPDFMBS_zarnet::fontsavailable); the face's family is what Qt knows.
    const std::vector<HostFont> fonts = DynapdfMBS::installedFonts();
    for (const QString& candidate : candidates)
        for (const HostFont& font : fonts)
            if ((font.postScriptName == candidate || font.family == candidate) && DynapdfMBS::mayBeEmbedded(font))
                return font.family;
    return QString();
}

bool choosefonts(const DynaPDFMBS_zarnet& doc)
{
    Languages::pdffont.clear();
    const QString latin = firstHeld(latinCandidates(), doc.fontsavailable);
    if (!latin.isEmpty())
        Languages::pdffontlatin = latin;
    if (isChineseInterface())
        Languages::pdffont = firstHeld(chineseCandidates(), doc.fontsavailable);
    else
        Languages::pdffont = Languages::pdffontlatin;
    // A Latin font kept from an earlier report is used only while it is still installed:
    // a report drawn without its fonts would lose its texts and still count as written.
    const bool latinHeld = std::find(doc.fontsavailable.begin(), doc.fontsavailable.end(),
                                     Languages::pdffontlatin) != doc.fontsavailable.end();
    return !Languages::pdffont.isEmpty() && latinHeld;
}

bool makepdf(const QString& jobText, const QWidget* window)
{
    const auto ended = [window] { return Platform::Quitting() || (window && Platform::ClosedOrQuitting(window)); };
    const QString title = QStringLiteral("Save PDF Report");
    const QString suggested = suggestedFileName(jobText);
    DynaPDFMBS_zarnet doc;
    const int32_t pages = pagecount(ColourManager::numpatchesintarget);

    // Without the PDF library there is no report; the program itself goes on.
    if (!doc.APIloaded()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorloadingpdflib()));
        return false;
    }

    const QString chosen = Platform::SaveFileDialog(title, suggested, ChartTypes::Pdf().filter());
    if (chosen.isEmpty() || ended())
        return false;
    const QString file = reportFileName(chosen);
    // The dialog asked about replacing the name it returned; a file the completed name finds
    // is replaced only when the user says so here.
    if (file != chosen && SafeFile::existsAsItem(file)) {
        const QString question =
            Languages::getlang(Languages::lang_msgbox_replacereport(), QFileInfo(file).fileName());
        if (Platform::MsgBox(question, Platform::MsgOKCancelQuestion | Platform::MsgDefaultCancel) != Platform::MsgOK
            || ended())
            return false;
    }

    doc.SetPDFVersion(3);
    // The document is built in memory; nothing is written before CloseFile.
    if (!doc.CreateNewPDF(file)) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorgeneratingpdf()));
        return false;
    }
    doc.SetPageCoords(0);
    doc.SetDocInfo(DynapdfMBS::DocCreator, QStringLiteral("Quorvanel"));
    doc.SetDocInfo(DynapdfMBS::DocAuthor, QStringLiteral("Zarnet Systems Ltd"));
    doc.SetDocInfo(DynapdfMBS::DocTitle, QStringLiteral("Quorvanel Certification PDF"));
    doc.SetCompressionLevel(1);
    doc.SetUseSystemFonts(true);
    doc.EnumHostFontsEx();

    if (!choosefonts(doc)) {
        Platform::MsgBox(Languages::lang_msgbox_fontnotfindforpdf());
        return false;
    }
    Languages::embed = true;

    // The document is in memory until CloseFile: a report given up here leaves no file.
    for (int32_t page = 1; page <= pages; ++page) {
        drawpdfpage(doc, page, pages);
        App::yield();
        if (ended())
            return false;
    }

    // A failed write is told once, in the interface language, with the file and the system's
    // reason; any other failure has shown the library's message through the error event.
    if (!doc.CloseFile()) {
        if (!doc.saveError().isEmpty())
            Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorgeneratingpdf()) + QLatin1Char('\r')
                             + doc.saveError());
        return false;
    }
    if (App::openpdf && QFileInfo(file).isFile())
        Platform::OpenDocument(file);
    return true;
}

} // namespace PdfReport
