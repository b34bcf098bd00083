/*
 * Builds and runs the single print dialog. It shows the job name, measurement time, chart and
 * proofer held in ColourManager, and writes edits of the job name straight back to
 * ColourManager::jobname. Its save and print buttons hand off to makepdf and printreport_Action.
 * printwindow() obtains the one instance through SingleInstance, creating it on the first call.
 * closeEvent releases the instance and WA_DeleteOnClose deletes the dialog, so the next call
 * builds a fresh one.
 */
#include "reports/printwindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog's owner is the main window's widget, or nullptr when no main window exists; the
// dialog is then created without a parent.
QWidget* mainWindowWidget()
{
    MainWindowServices* services = Windows::existingMainwindowIfAny();
    return services ? services->widget() : nullptr;
}

} // namespace

class printwindow* printwindow()
{
    // The second lambda is the opening hook handed to SingleInstance; it fills the fields from the
    // current measurement through Event_Open.
    return SingleInstance<class printwindow>::obtain([] { return new class printwindow(); },
                                                    [](class printwindow* w) { w->Event_Open(); });
}

class printwindow* printwindowIfExists()
{
    return SingleInstance<class printwindow>::existing();
}

printwindow::printwindow() : QDialog(mainWindowWidget())
{
    setObjectName(QStringLiteral("printwindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Movable modal dialog with a close box and a minimise box, no zoom box, fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(Languages::lang_win_print_title());
    setFixedSize(531, 179);
    UiKit::paintBackground(this);
    setFont(UiKit::systemFont());

    StaticText1 = UiKit::staticText(this, "StaticText1", 20, 15, 100, 20, Languages::lang_label_jobnameid());
    jobID = UiKit::lineEdit(this, "jobID", 137, 14, 374, 22);
    jobID->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    jobID->setMaxLength(32767);
    datetimelabel = UiKit::staticText(this, "datetimelabel", 20, 48, 100, 20,
                                      Languages::lang_win_print_label_datetime());
    datetime = UiKit::staticText(this, "datetime", 137, 48, 374, 20, QString(), Qt::AlignLeft);
    StaticText3 = UiKit::staticText(this, "StaticText3", 20, 80, 100, 20, Languages::lang_standard());
    chartstandard = UiKit::staticText(this, "chartstandard", 137, 80, 374, 20, QString(), Qt::AlignLeft);
    StaticText4 = UiKit::staticText(this, "StaticText4", 20, 107, 100, 20, Languages::lang_label_proofer());
    proofername = UiKit::staticText(this, "proofername", 137, 107, 374, 20, QString(), Qt::AlignLeft);

    // Every button sits on row y 139 and never becomes default on focus, so Return keeps going to
    // cancel, the one default button.
    auto button = [this](const char* name, int x, int w, const QString& caption) {
        QPushButton* b = UiKit::pushButton(this, name, x, 139, w, 20, caption);
        b->setAutoDefault(false);
        return b;
    };
    cancel = button("cancel", 17, 135, Languages::lang_button_cancel());
    savepdf = button("savepdf", 190, 164, Languages::lang_win_print_button_savepdf());
    printreport = button("printreport", 376, 135, Languages::lang_win_print_button_printlabel());
    // Cancel is the default button and the cancel button: Return and Escape both close.
    cancel->setDefault(true);

    // Tab order is jobID, savepdf, cancel, printreport.
    setTabOrder(jobID, savepdf);
    setTabOrder(savepdf, cancel);
    setTabOrder(cancel, printreport);

    connect(jobID, &QLineEdit::textChanged, this, [this] { jobID_TextChange(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Action(); });
    connect(savepdf, &QPushButton::clicked, this, [this] { savepdf_Action(); });
    connect(printreport, &QPushButton::clicked, this, [this] { printreport_Action(); });
}

void printwindow::Event_Open()
{
    // App::dateformat picks the caption. With 0 the date-and-time caption and with 1 the date
    // caption are shown over ColourManager::timeread. With 2 both labels are emptied. Any other
    // value leaves the constructor's caption beside an empty value.
    switch (App::dateformat) {
    case 0:
        datetime->setText(ColourManager::timeread);
        datetimelabel->setText(Languages::getlang(Languages::lang_win_print_codetext_datetime()));
        break;
    case 1:
        datetime->setText(ColourManager::timeread);
        datetimelabel->setText(Languages::getlang(Languages::lang_win_print_codetext_date()));
        break;
    case 2:
        datetime->clear();
        datetimelabel->clear();
        break;
    default:
        break;
    }
    // Setting the text raises textChanged, so jobID_TextChange writes the same name back into
    // ColourManager::jobname.
    jobID->setText(ColourManager::jobname);
    chartstandard->setText(ColourManager::targetname);
    proofername->setText(ColourManager::currentprinter);
    DialogKit::placeOverMainWindow(this);
    App::windowtoopen.clear();
}

void printwindow::jobID_TextChange()
{
    // Every edit is stored at once, so the shared job name matches the field keystroke by
    // keystroke.
    ColourManager::jobname = jobID->text();
}

void printwindow::savepdf_Action()
{
    makepdf();
}

void printwindow::cancel_Action()
{
    close();
}

void printwindow::closeEvent(QCloseEvent* event)
{
    // Released before QDialog's own handling. From here on printwindowIfExists returns nullptr and
    // printwindow() builds a new dialog.
    SingleInstance<class printwindow>::release(this);
    QDialog::closeEvent(event);
}
