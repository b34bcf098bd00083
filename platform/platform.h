// Operating-system services the program calls through one replaceable function each,
// so that tests can answer dialogs, count beeps and fake the display or the languages.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QMessageBox;

class QPaintDevice;
class QPrinter;

namespace Platform {

// Message box kinds: a set of buttons (the low four bits) combined with an icon (the next
// three bits) and, for a confirmation, which button Return presses (OK unless asked
// otherwise).
inline constexpr int MsgOKOnly = 0;
inline constexpr int MsgOKCancel = 1;
inline constexpr int MsgButtonsMask = 15;
inline constexpr int MsgStopIcon = 16;
inline constexpr int MsgQuestionIcon = 32;
inline constexpr int MsgCautionIcon = 48;
inline constexpr int MsgNoteIcon = 64;
inline constexpr int MsgIconMask = 0x70;
// Cancel is the default button: for a question whose OK destroys something.
inline constexpr int MsgDefaultCancel = 256;
// The confirmations the program asks: with the stop icon, and with the question icon.
inline constexpr int MsgOKCancelStop = MsgOKCancel | MsgStopIcon;
inline constexpr int MsgOKCancelQuestion = MsgOKCancel | MsgQuestionIcon;

// What MsgBox answers: OK or Cancel.
inline constexpr int MsgOK = 1;
inline constexpr int MsgCancel = 2;

struct MessageBoxCall {
    QString text;
    QString title;
    int flags = MsgOKOnly;
};

// Shows a modal message box of the given kind and returns MsgOK or MsgCancel.
int MsgBox(const QString& text, int flags = MsgOKOnly, const QString& title = QString());
// The box MsgBox shows: titled with the program's name unless a title is given, centred over
// the window it concerns (the active modal dialog, else the active window, else the main
// window), with the icon its flags ask for or, without one, the caution icon for a notice
// and the question icon for a confirmation.
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageBoxCall& call);
inline std::function<int(const MessageBoxCall&)> msgBoxHandler; // replaced by tests

// Sounds the system alert once.
void Beep();
inline std::function<void()> beepHandler;

// The main screen's available area.
QRect DisplayArea();
inline std::function<QRect()> displayAreaHandler;

// The user's preferred languages, most preferred first, in "ll_CC" form.
QStringList PreferredLanguages();
inline std::function<QStringList()> preferredLanguagesHandler;

// The user's application-support folder (the parent of the "Quorvanel" folder).
QString ApplicationSupportFolder();

// The application package (the executable's folder's parent) and its "Resources" folder.
// Tests point them at a temporary package.
QString PackageFolder();
QString ResourcesFolder();
inline QString packageFolderOverride;

// Quits the application with the exit code. Asked for while a handler lets the event loop run,
// the program ends once no handler does (AfterYields); Quitting is true from the call on.
void Quit(int code = 0);
inline std::function<void(int)> quitHandler;
// True while the program quits: from MarkQuitting (the quit has begun closing the windows)
// or Quit on (also when quitHandler answered it).
bool Quitting();
void MarkQuitting();
// Forgets an earlier quit: one that a window refused, or one a test went on after.
void ForgetQuit();

// Opens a file with the application the system associates with it.
bool OpenDocument(const QString& path);
inline std::function<bool(const QString&)> openDocumentHandler;

// Save and open dialogs; the empty text means cancelled.
// The save dialog takes the first extension of its filter as its default suffix and adds it to
// a typed name that does not end in it (also to "report.v2") before it closes, so that its
// question about replacing an existing file is asked of the name it returns. A typed name
// of an existing folder opens that folder.
QString SaveFileDialog(const QString& caption, const QString& suggestedName, const QString& filter);
inline std::function<QString(const QString&, const QString&, const QString&)> saveFileDialogHandler;
// The dialog SaveFileDialog shows.
std::unique_ptr<QFileDialog> MakeSaveFileDialog(const QString& caption, const QString& suggestedName,
                                                const QString& filter);
QString OpenFileDialog(const QString& caption, const QString& filter);
inline std::function<QString(const QString&, const QString&)> openFileDialogHandler;

// The print dialog for printer, with no parent window: the device to draw the printed page on
// (the printer itself), or nullptr when the user cancelled. Tests answer with a device of
// their own.
QPaintDevice* OpenPrinterDialog(QPrinter& printer);
inline std::function<QPaintDevice*(QPrinter&)> printDialogHandler;

// Raises the process's limit of open files; true on success.
bool RaiseOpenFileLimit(unsigned long limit);

// Sleeps the calling thread for a number of seconds while nothing else runs on it.
void Pause(double seconds);

// Microseconds since an arbitrary fixed start, monotonic. The program's timed waits (delay,
// waiting for a file) read it.
double Microseconds();
// When set, answers Microseconds() in place of the system's clock; replaced by tests, which
// move time by hand.
inline std::function<double()> clockHandler;

// Turns a text holding CR, LF or CRLF line ends into display lines.
QString DisplayText(const QString& text);
// Undoubles "&&" for places that show the text without mnemonic processing.
QString UndoubleAmpersands(const QString& text);

} // namespace Platform
