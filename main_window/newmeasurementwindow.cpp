/*
 * Builds the single job dialog, fills its date, chart and proofer fields from the shared
 * measurement state when it opens, and on Measure stores the typed job name and names the
 * measuring window as the one to open next. The getters go through SingleInstance, which creates
 * the dialog and runs Event_Open on it when none exists. Measure, Cancel, Escape and the close box
 * all end in close(), which with WA_DeleteOnClose deletes the dialog. Both closeEvent and the
 * destructor hand the instance back to SingleInstance.
 */
#include "main_window/newmeasurementwindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "main_window/mainwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>


class newmeasurementwindow* newmeasurementwindow::existingInstance()
{
    return SingleInstance<class newmeasurementwindow>::existing();
}

class newmeasurementwindow* newmeasurementwindow::instance()
{
    return SingleInstance<class newmeasurementwindow>::obtain(
        [] { return new class newmeasurementwindow(); }, [](class newmeasurementwindow* w) { w->Event_Open(); });
}

class newmeasurementwindow* newmeasurementwindow()
{
    return newmeasurementwindow::instance();
}

class newmeasurementwindow* newmeasurementwindowIfExists()
{
    return newmeasurementwindow::existingInstance();
}

newmeasurementwindow::newmeasurementwindow() : QDialog(mainwindowIfExists())
{
    setObjectName(QStringLiteral("newmeasurementwindow"));
    // Closing deletes the dialog, so the control pointers below live only as long as one opening
    // of it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Movable modal dialog with a close box and a minimise button, no maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(Languages::lang_win_newmeasurement_title());
    setFixedSize(541, 179);

    // Right-aligned labels are the 100-pixel captions of the left column at x 30; left-aligned
    // ones are the 374-pixel value fields at x 147, as wide as the job field.
    auto label = [this](const char* name, int x, int y, const QString& text, Qt::Alignment align) {
        return UiKit::staticText(this, name, x, y, align & Qt::AlignRight ? 100 : 374, 20, text, align);
    };
    // Every button sits on the bottom row at y 145 with the same 105 x 20 size; only x differs,
    // Cancel at 272 and Measure at 406.
    auto button = [this](const char* name, int x, const QString& caption) {
        return UiKit::pushButton(this, name, x, 145, 105, 20, caption);
    };

    StaticText1 = label("StaticText1", 30, 15, Languages::lang_win_newmeasurement_label_jobnameid(), Qt::AlignRight);
    jobID = UiKit::lineEdit(this, "jobID", 147, 14, 374, 22);
    jobID->setAlignment(Qt::AlignLeft);
    StaticText2 = label("StaticText2", 30, 48, Languages::lang_win_newmeasurement_label_datetime(), Qt::AlignRight);
    // Value labels start empty; Event_Open fills them.
    datetime = label("datetime", 147, 48, QString(), Qt::AlignLeft);
    StaticText3 = label("StaticText3", 30, 80, Languages::lang_standard(), Qt::AlignRight);
    chartstandard = label("chartstandard", 147, 80, QString(), Qt::AlignLeft);
    measure = button("measure", 406, Languages::lang_win_newmeasurement_label_measure());
    cancel = button("cancel", 272, Languages::lang_button_cancel());
    StaticText4 = label("StaticText4", 30, 112, Languages::lang_win_newmeasurement_label_proofer(), Qt::AlignRight);
    proofername = label("proofername", 147, 112, QString(), Qt::AlignLeft);

    // One default button: Return presses Measure; Escape is Cancel's (see reject).
    measure->setDefault(true);
    measure->setAutoDefault(true);
    cancel->setDefault(false);
    cancel->setAutoDefault(false);
    setTabOrder(jobID, measure);
    setTabOrder(measure, cancel);

    connect(measure, &QPushButton::clicked, this, [this] { measure_Action(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Action(); });
}

newmeasurementwindow::~newmeasurementwindow()
{
    SingleInstance<class newmeasurementwindow>::release(this);
}

// Clearing windowtoopen first means a close by any path but Measure leaves no window named to
// open. The timestamp shown is also stored as ColourManager::timeread, so the label and the stored
// reading time agree.
void newmeasurementwindow::Event_Open()
{
    // Long date, " : " and short time, whatever the date format for the reports says.
    const QString now = DialogKit::longDateAndShortTime();
    App::windowtoopen.clear();
    UiKit::setText(datetime, now);
    ColourManager::timeread = now;
    UiKit::setText(chartstandard, ColourManager::targetname);
    UiKit::setText(proofername, ColourManager::currentprinter);
    // Placed after the texts are set.
    DialogKit::placeOverMainWindow(this);
}

void newmeasurementwindow::measure_Action()
{
    // Only this path names a window to open; Cancel leaves windowtoopen as Event_Open cleared it.
    App::windowtoopen = QStringLiteral("measurewindow");
    ColourManager::jobname = jobID->text();
    close();
}

void newmeasurementwindow::cancel_Action()
{
    close();
}

void newmeasurementwindow::reject()
{
    // Escape and the close box: the same as Cancel.
    cancel_Action();
}

void newmeasurementwindow::closeEvent(QCloseEvent* event)
{
    // Releasing here, before the deletion, means a getter call made in between builds a new dialog
    // rather than returning this closing one.
    event->accept();
    SingleInstance<class newmeasurementwindow>::release(this);
}
