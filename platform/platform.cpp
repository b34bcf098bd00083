/*
 * Implements the Platform services on Qt widgets and POSIX calls; each public function first
 * passes its call to its replaceable handler when one is set and otherwise uses the system.
 * Dialogs and message boxes run their modal exec inside a YieldScope, and Quit defers the actual
 * exit through AfterYields until those have returned. A file-level quitting flag is set by Quit or
 * MarkQuitting and cleared by ForgetQuit. The save dialog is a QFileDialog subclass that completes
 * typed names with the filter's first extension before Qt asks about replacing a file.
 */
#include "platform/platform.h"

#include "platform/guardedapplication.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <sys/resource.h>

namespace Platform {

namespace {

// The window a message box belongs over.
QWidget* messageBoxOwner()
{
    // Falls back from the modal dialog to the active window and then to any visible main window;
    // with none, the box is shown without a parent. inherits checks Qt's meta-object class names,
    // so subclasses of QMainWindow count.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QMainWindow"))
            return w;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxCall& call)
{
    auto box = std::make_unique<QMessageBox>(messageBoxOwner());
    box->setText(DisplayText(call.text));
    box->setWindowTitle(call.title.isEmpty() ? QStringLiteral("Quorvanel") : call.title);
    // Only the low four bits choose the buttons: MsgOKCancelStop (17) masks to 1, a confirmation,
    // and its 16 selects the Critical icon.
    const bool confirmation = (call.flags & MsgButtonsMask) == MsgOKCancel;
    switch (call.flags & MsgIconMask) {
    case MsgStopIcon:
        box->setIcon(QMessageBox::Critical);
        break;
    case MsgQuestionIcon:
        box->setIcon(QMessageBox::Question);
        break;
    case MsgCautionIcon:
        box->setIcon(QMessageBox::Warning);
        break;
    case MsgNoteIcon:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        box->setIcon(confirmation ? QMessageBox::Question : QMessageBox::Warning);
        break;
    }
    if (confirmation) {
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // MsgDefaultCancel lies above both masks, so it combines freely: MsgOKCancelQuestion |
        // MsgDefaultCancel is 289.
        box->setDefaultButton((call.flags & MsgDefaultCancel) ? QMessageBox::Cancel : QMessageBox::Ok);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

int MsgBox(const QString& text, int flags, const QString& title)
{
    MessageBoxCall call{text, title, flags};
    if (msgBoxHandler)
        return msgBoxHandler(call);
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(call);
    const YieldScope yielding;
    // Any result but OK, closing the box included, counts as MsgCancel.
    return box->exec() == QMessageBox::Ok ? MsgOK : MsgCancel;
}

void Beep()
{
    if (beepHandler) {
        beepHandler();
        return;
    }
    QApplication::beep();
}

QRect DisplayArea()
{
    if (displayAreaHandler)
        return displayAreaHandler();
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->availableGeometry();
    // Without any screen a fixed 1024×768 area is returned, so callers still get a non-empty
    // rectangle.
    return QRect(0, 0, 1024, 768);
}

QStringList PreferredLanguages()
{
    if (preferredLanguagesHandler)
        return preferredLanguagesHandler();
    QStringList out;
    for (QString l : QLocale::system().uiLanguages())
        out << l.replace('-', '_');
    return out;
}

QString ApplicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString PackageFolder()
{
    if (!packageFolderOverride.isEmpty())
        return packageFolderOverride;
    QDir dir(QCoreApplication::applicationDirPath());
    // An executable in /opt/app/bin gives /opt/app.
    dir.cdUp();
    return dir.absolutePath();
}

QString ResourcesFolder()
{
    return PackageFolder() + QStringLiteral("/Resources");
}

namespace {
bool quitting = false;
}

void Quit(int code)
{
    // Set before the deferred exit, so Quitting is true at once, even while handlers still run.
    quitting = true;
    // The end waits for every handler that lets the event loop run, after the saves the
    // quit or the close put off until then.
    AfterYields([code] {
        if (quitHandler) {
            quitHandler(code);
            return;
        }
        QCoreApplication::exit(code);
    });
}

bool Quitting()
{
    return quitting;
}

void MarkQuitting()
{
    quitting = true;
}

void ForgetQuit()
{
    quitting = false;
}

bool OpenDocument(const QString& path)
{
    if (openDocumentHandler)
        return openDocumentHandler(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// Qt's dialog adds its default suffix only to a name without any extension, so "report.v2"
// would be returned, and asked about, as it is. This one completes every name that does not
// end in the suffix before Qt's accept asks about replacing it.
class SaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString suffix = QLatin1Char('.') + defaultSuffix();
        // Only a single name with a non-empty suffix is completed; several files, or a suffix that
        // is just ".", leave Qt's behaviour unchanged.
        if (files.size() != 1 || suffix.size() == 1) {
            QFileDialog::accept();
            return;
        }
        const QFileInfo typed(files.first());
        // Folders go straight to Qt's accept, which opens them; names already ending in the suffix
        // in any letter case, such as "Report.PDF", are kept as typed.
        if (typed.isDir() || typed.fileName().endsWith(suffix, Qt::CaseInsensitive)) {
            QFileDialog::accept();
            return;
        }
        // selectFile leaves the name field alone while it has the focus (Return pressed in it).
        QWidget* focused = focusWidget();
        if (focused)
            focused->clearFocus();
        // "report.v2" with suffix "pdf" becomes "report.v2.pdf".
        selectFile(typed.absoluteFilePath() + suffix);
        QFileDialog::accept();
        // Still visible after accept means Qt's replace question was answered No.
        if (focused && isVisible())
            focused->setFocus();   // answered No: the user goes on typing
    }
};

} // namespace

std::unique_ptr<QFileDialog> MakeSaveFileDialog(const QString& caption, const QString& suggestedName,
                                                const QString& filter)
{
    auto dialog = std::make_unique<SaveDialog>(nullptr, caption, suggestedName, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog adds the default suffix before it asks about replacing a file; a native
    // one asks about the typed name and has the suffix added only after it has closed.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Takes the first "*.ext" in filter: "PDF (*.pdf)" gives "pdf", "*.tar.gz" gives "tar.gz"
    // because dots are allowed, and "All files (*)" matches nothing and sets no default suffix.
    static const QRegularExpression firstExtension(QStringLiteral("\\*\\.([^\\s;()*]+)"));
    const QRegularExpressionMatch extension = firstExtension.match(filter);
    if (extension.hasMatch())
        dialog->setDefaultSuffix(extension.captured(1));
    return dialog;
}

QString SaveFileDialog(const QString& caption, const QString& suggestedName, const QString& filter)
{
    if (saveFileDialogHandler)
        return saveFileDialogHandler(caption, suggestedName, filter);
    const std::unique_ptr<QFileDialog> dialog = MakeSaveFileDialog(caption, suggestedName, filter);
    // The YieldScope is held across exec, so a Quit asked while the dialog is open waits until it
    // returns.
    const YieldScope yielding;
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when nothing is selected.
    return dialog->selectedFiles().value(0);
}

QString OpenFileDialog(const QString& caption, const QString& filter)
{
    if (openFileDialogHandler)
        return openFileDialogHandler(caption, filter);
    const YieldScope yielding;
    return QFileDialog::getOpenFileName(nullptr, caption, QString(), filter);
}

QPaintDevice* OpenPrinterDialog(QPrinter& printer)
{
    if (printDialogHandler)
        return printDialogHandler(printer);
    const YieldScope yielding;
    QPrintDialog dialog(&printer, nullptr);
    return dialog.exec() == QDialog::Accepted ? &printer : nullptr;
}

bool RaiseOpenFileLimit(unsigned long limit)
{
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return false;
    rlim_t want = limit;
    // The soft limit cannot exceed the hard one: asking 4096 with a hard limit of 1024 sets 1024
    // and still reports success, and a limit already high enough is never lowered.
    if (rl.rlim_max != RLIM_INFINITY && want > rl.rlim_max)
        want = rl.rlim_max;
    if (rl.rlim_cur >= want)
        return true;
    rl.rlim_cur = want;
    return setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

void Pause(double seconds)
{
    if (seconds > 0)
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

double Microseconds()
{
    if (clockHandler)
        return clockHandler();
    // The timer starts on the first call, so values count from then, and the static is initialised
    // once even across threads.
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return static_cast<double>(timer.nsecsElapsed()) / 1000.0;
}

QString DisplayText(const QString& text)
{
    QString t = text;
    // CRLF is replaced first, so "a\r\nb" yields one line break, not two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    return t;
}

QString UndoubleAmpersands(const QString& text)
{
    QString t = text;
    // "Save && Close" becomes "Save & Close".
    t.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return t;
}

} // namespace Platform
