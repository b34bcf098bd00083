#include "setup_windows/setdefaultswindow.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Names shorter than this are refused; the fields take at most longestName characters.
constexpr int shortestName = 3;
constexpr int longestName = 32;

// The rules under the headings, drawn in the palette's mid tone.
void separator(QWidget* parent, int x, int y, int w)
{
    UiKit::separator(parent, nullptr, x, y, w)->setForegroundRole(QPalette::Mid);
}

QLineEdit* nameField(QWidget* parent, const char* name, int y)
{
    QLineEdit* f = UiKit::lineEdit(parent, name, 26, y, 382, 22);
    UiKit::limitCharacters(f, longestName);
    return f;
}

QPushButton* button(QWidget* parent, const char* name, int x, const QString& caption)
{
    QPushButton* b = UiKit::pushButton(parent, name, x, 416, 80, 20, caption);
    // Neither button is the default: Return presses nothing.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

setdefaultswindow::setdefaultswindow()
{
    setObjectName(QStringLiteral("setdefaultswindow"));
    setWindowTitle(Languages::lang_win_setdefaults_title());
    // A movable modal frame with a title only: no close, minimise or zoom box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(428, 456);
    UiKit::paintBackground(this);

    using UiKit::staticText;
    const QFont hintFont = UiKit::systemFont(10);
    staticText(this, "heading", 26, 14, 248, 20, Languages::lang_win_setdefaults_label_InitializingQuorvanel(),
               Qt::AlignLeft);
    staticText(this, "companylabel", 26, 46, 170, 20, Languages::lang_label_companyname(), Qt::AlignLeft);
    staticText(this, "companyhint", 142, 47, 266, 20, Languages::lang_win_setdefaults_label_nameonlabelsreports(),
               Qt::AlignRight, hintFont);
    separator(this, 27, 65, 261);
    companyname = nameField(this, "companyname", 78);

    // The proofer label reaches up to the example so that longer translations fit.
    staticText(this, "prooferlabel", 26, 207, 242, 20, Languages::lang_label_proofer(), Qt::AlignLeft);
    staticText(this, "prooferexample", 274, 208, 134, 20, QStringLiteral("e.g. Epson Stylus pro 7880"), Qt::AlignRight,
               hintFont);
    separator(this, 26, 226, 261);
    printername = nameField(this, "printername", 237);

    staticText(this, "chartlabel", 26, 281, 242, 20, Languages::lang_label_chartstandard(), Qt::AlignLeft);
    separator(this, 26, 300, 261);
    targetlist = UiKit::popup(this, "targetlist", 26, 306, 382, 20);

    staticText(this, "languagelabel", 25, 352, 242, 20, Languages::lang_label_language(), Qt::AlignLeft);
    separator(this, 27, 372, 261);
    languagemenu = UiKit::popup(this, "languagemenu", 25, 375, 382, 20);
    languagemenu_Open();

    cancel = button(this, "cancel", 26, Languages::lang_button_cancel());
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Action(); });
    OK = button(this, "OK", 327, Languages::lang_button_ok());
    connect(OK, &QPushButton::clicked, this, [this] { OK_Action(); });

    setTabOrder(companyname, printername);
    setTabOrder(printername, targetlist);
    setTabOrder(targetlist, OK);
    setTabOrder(OK, cancel);
    setTabOrder(cancel, languagemenu);
}

void setdefaultswindow::languagemenu_Open()
{
    // Runs while the window is being built, so it never lets the event loop run: an event
    // handled here could ask for this window again before its getter knows it, and a second
    // window would be made.
    App::filllanguagepopup(languagemenu);
}

void setdefaultswindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!open_) {
        open_ = true;
        Event_Open();
    }
}

void setdefaultswindow::Event_Open()
{
    using namespace ColourManager;
    App::setdefaultsvisible = true;
    App::windowtoopen.clear();

    targetlist->clear();
    if (knowncharts == 0) {
        App::buildtargetlist();
        if (Platform::ClosedOrQuitting(this))
            return;
    }
    // The preselection is kept as a row: entries without a file name get no row. The rows
    // come from the chart list in memory and are filled without letting the event loop run:
    // a timer acting on the window would otherwise find it half filled.
    const int preselectedRow = App::fillchartpopup(targetlist, QString::fromLatin1(preselectedChart), false);
    // With no chart at all there is no row to select and the current chart stays as it is.
    if (preselectedRow >= 0) {
        targetlist->setCurrentIndex(preselectedRow);
        currenttarget = targetlist->itemData(preselectedRow).toString();
        // The preselected chart is put in force, so that the main window behind this one
        // shows the chart its pop-up names. One that cannot be read is left to OK to tell.
        // Reading it lets the event loop run.
        App::loadchart(currenttarget);
        if (Platform::ClosedOrQuitting(this))
            return;
    }
    // Centred over the main window as it stands now, sized for the chart in force.
    DialogKit::placeOverMainWindow(this);
    if (MainWindowServices* w = Windows::existingMainwindowIfAny())
        w->updatelists();
    if (Platform::ClosedOrQuitting(this))
        return;

    activateWindow();
    companyname->setFocus();
}

QString setdefaultswindow::nameMessages(const QString& proofer, const QString& company)
{
    QString message;
    if (UiKit::characterCount(proofer) < shortestName)
        message += Languages::getlang(Languages::lang_msgbox_proofernamemin2char()) + QLatin1Char('\r');
    if (UiKit::characterCount(company) < shortestName)
        message += Languages::getlang(Languages::lang_msgbox_companynamemin2char()) + QLatin1Char('\r');
    return message;
}

QString setdefaultswindow::chosenChart() const
{
    if (targetlist->currentIndex() < 0)
        return QString();
    return targetlist->currentData().toString();
}

void setdefaultswindow::storeChoices(const QString& chart)
{
    ColourManager::currenttarget = chart;
    ColourManager::currentprinter = printername->text();
    ColourManager::printers.at(0) = printername->text();
    ColourManager::totalprinters = 1;
    ColourManager::companyname = companyname->text();
}

void setdefaultswindow::OK_Action()
{
    // The language first: a confirmed switch ends the program whatever else happens.
    const bool switched = Languages::askToSwitch(languagemenu->currentData().toString());
    if (Platform::ClosedOrQuitting(this))
        return;

    // The names are checked before anything is stored, so a refused entry leaves the
    // current proofer list as it was. After a switch the program ends without a word on
    // the names; names that fail the check are simply not kept.
    const QString message = nameMessages(printername->text(), companyname->text());
    if (!switched && !message.isEmpty()) {
        Platform::MsgBox(message);
        return;
    }

    const QString chart = chosenChart();
    const bool chartLoaded = !chart.isEmpty() && App::loadchart(chart);
    if (Platform::ClosedOrQuitting(this))
        return;
    if (!chartLoaded) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorinitialising()));
        // The window stays open for another chart unless the language switch ends the program.
        if (!switched || Platform::ClosedOrQuitting(this))
            return;
    }

    if (chartLoaded && message.isEmpty())
        storeChoices(chart);
    // Also after a switch: the preferences then carry the new language code.
    App::SetPreferences(true);
    if (Platform::ClosedOrQuitting(this))
        return;

    if (switched) {
        quitProgram();
        return;
    }

    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->setwidth();
        w->widget()->show();
        w->updatelists();
        w->updatemainwindow();
    }
    if (Platform::ClosedOrQuitting(this))
        return;
    App::infovisible = true;
    if (Windows::showInfowindow)
        Windows::showInfowindow();
    close();
}

void setdefaultswindow::cancel_Action()
{
    close();
    quitProgram();
}

bool setdefaultswindow::Event_KeyDown(const QString& key)
{
    // Escape ends the program at once; the shutdown closes this window with the others.
    if (key == DialogKit::escapeKey)
        quitProgram();
    return false;
}

void setdefaultswindow::keyPressEvent(QKeyEvent* event)
{
    if (Event_KeyDown(DialogKit::keyText(event)))
        return;
    // The dialog's own meanings of these keys (reject, press the default button) do not apply.
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void setdefaultswindow::Event_Close()
{
    open_ = false;
    App::setdefaultsvisible = false;
}

void setdefaultswindow::closeEvent(QCloseEvent* event)
{
    // The window has no close box: a close asked for by the window manager (a title-bar
    // button some window managers draw anyway, or Alt+F4) is refused, since it would leave
    // the program half set up. Closes from the program (its buttons, the shutdown) go ahead.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        Event_Close();
}

void setdefaultswindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    DialogKit::undoMinimise(this, event);
}

void setdefaultswindow::quitProgram()
{
    MenuHandlers::quitApplication();
}

class setdefaultswindow* setdefaultswindow()
{
    return SingleInstance<class setdefaultswindow>::obtain([] { return new class setdefaultswindow(); });
}
