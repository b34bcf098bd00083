#include "setup_windows/setdefaultswindow.h"

#include "app_shell/app.h"
#include "app_shell/singleinstance.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>

namespace {

QLabel* label(QWidget* parent, QRect geometry, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(Platform::DisplayText(text), parent);
    l->setGeometry(geometry);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

void separator(QWidget* parent, QRect geometry)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(geometry);
}

QLineEdit* nameField(QWidget* parent, const char* name, QRect geometry)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(geometry);
    f->setMaxLength(32);
    return f;
}

} // namespace

setdefaultswindow::setdefaultswindow()
{
    setObjectName(QStringLiteral("setdefaultswindow"));
    setWindowTitle(Languages::lang_win_setdefaults_title());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(428, 456);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    setPalette(pal);
    setAutoFillBackground(true);

    label(this, {26, 14, 248, 20}, Languages::lang_win_setdefaults_label_InitializingQuorvanel());
    label(this, {26, 46, 170, 20}, Languages::lang_label_companyname());
    label(this, {142, 47, 266, 20}, Languages::lang_win_setdefaults_label_nameonlabelsreports(), Qt::AlignRight);
    separator(this, {27, 65, 261, 1});
    companyname = nameField(this, "companyname", {26, 78, 382, 22});
    label(this, {26, 207, 60, 20}, Languages::lang_label_proofer());
    label(this, {274, 208, 134, 20}, QStringLiteral("e.g. Epson Stylus pro 7880"), Qt::AlignRight);
    separator(this, {26, 226, 261, 1});
    printername = nameField(this, "printername", {26, 237, 382, 22});
    label(this, {26, 281, 242, 20}, Languages::lang_label_chartstandard());
    separator(this, {26, 300, 261, 1});
    targetlist = new QComboBox(this);
    targetlist->setObjectName(QStringLiteral("targetlist"));
    targetlist->setGeometry(26, 306, 382, 20);

    cancel = new QPushButton(Languages::lang_button_cancel(), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setGeometry(26, 416, 80, 20);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { cancel_Action(); });
    OK = new QPushButton(Languages::lang_button_ok(), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(327, 416, 80, 20);
    OK->setAutoDefault(false);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Action(); });

    setTabOrder(companyname, printername);
    setTabOrder(printername, targetlist);
    setTabOrder(targetlist, OK);
    setTabOrder(OK, cancel);
}

void setdefaultswindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
}

void setdefaultswindow::Event_Open()
{
    using namespace ColourManager;
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        const QWidget* mw = w->widget();
        move(static_cast<int>(mw->x() + (mw->width() - width()) / 2.0), mw->y());
    }
    App::setdefaultsvisible = true;
    App::windowtoopen.clear();
    targetlist->clear();
    if (knowncharts == 0)
        App::buildtargetlist();
    int preselection = 0;
    const int count = std::clamp(knowncharts, 0, listSlots);
    for (int i = 0; i < count; ++i) {
        const QString file = chartfilenames.at(i);
        if (!file.isEmpty()) {
            targetlist->addItem(chartnames.at(i), file);
            if (file.compare(QString::fromLatin1(preselectedChart), Qt::CaseInsensitive) == 0)
                preselection = i;
        }
    }
    // The preselection is an index into the chart list; rows skip entries without a file.
    const int row = targetlist->findData(chartfilenames.at(preselection));
    targetlist->setCurrentIndex(row >= 0 ? row : 0);
    currenttarget = chartfilenames.at(preselection);
    if (MainWindowServices* w = Windows::mainwindowIfAny())
        w->updatelists();
    activateWindow();
    companyname->setFocus();
}

void setdefaultswindow::OK_Action()
{
    QString message;
    if (printername->text().size() < 3)
        message += Languages::getlang(Languages::lang_msgbox_proofernamemin2char()) + QStringLiteral("\r");
    if (companyname->text().size() < 3)
        message += Languages::getlang(Languages::lang_msgbox_companynamemin2char()) + QStringLiteral("\r");

    // An empty chart list leaves no row to read: the chart cannot be loaded.
    const QString chart = targetlist->currentIndex() >= 0 ? targetlist->currentData().toString() : QString();
    if (chart.isEmpty() || !App::loadchart(chart)) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errorinitialising()));
        Platform::Quit(0);
        return;
    }

    ColourManager::currenttarget = chart;
    ColourManager::currentprinter = printername->text();
    ColourManager::printers.at(0) = printername->text();
    ColourManager::totalprinters = 1;
    ColourManager::companyname = companyname->text();

    if (!message.isEmpty()) {
        Platform::MsgBox(message);
        return;
    }

    App::SetPreferences(true);
    if (MainWindowServices* w = Windows::mainwindowIfAny()) {
        w->setwidth();
        w->widget()->show();
        w->updatelists();
        w->updatemainwindow();
    }
    App::infovisible = true;
    if (Windows::showInfowindow)
        Windows::showInfowindow();
    closeAllowed_ = true;
    close();
}

void setdefaultswindow::cancel_Action()
{
    closeAllowed_ = true;
    close();
    Platform::Quit(0);
}

void setdefaultswindow::keyPressEvent(QKeyEvent* event)
{
    // Escape ends the program without closing the window first; Return presses nothing.
    if (event->key() == Qt::Key_Escape) {
        Platform::Quit(0);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void setdefaultswindow::Event_Close()
{
    App::setdefaultsvisible = false;
}

void setdefaultswindow::closeEvent(QCloseEvent* event)
{
    // The window has no close box: only OK and Cancel close it (Escape quits). Any other
    // close, such as the window manager's (a title-bar button some window managers draw
    // anyway, or Alt+F4), is refused, since it would leave the program half set up.
    if (!closeAllowed_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    if (event->isAccepted())
        Event_Close();
}

class setdefaultswindow* setdefaultswindow()
{
    return SingleInstance<class setdefaultswindow>::obtain([] { return new class setdefaultswindow(); });
}
