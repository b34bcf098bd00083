/*
 * Builds an application-modal upgrade dialog at fixed pixel positions, fills its text area with
 * the packaged readme, and waits with OK disabled behind a busy bar until finish() is called.
 * Closing through closeEvent or done runs Event_Close, which sets App::upgradeclosed. The dialog
 * deletes itself on close, and upgradewindow() gets it through SingleInstance, so a later call
 * builds and shows a fresh one.
 */
#include "app_shell/upgradewindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/singleinstance.h"
#include "localisation/languages.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The release notes shipped in the package are a few kilobytes; a larger file is not read.
constexpr qint64 maxReadmeBytes = 1024 * 1024;

// The size the geometries below are placed for; resizeEvent applies the difference from it, so a
// window 100 pixels wider gives the text area a width of 679 and moves OK to x 619.
constexpr int designWidth = 619;
constexpr int designHeight = 449;

} // namespace

upgradewindow::upgradewindow()
{
    setObjectName(QStringLiteral("upgradewindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::lang_win_upgrade_title());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(64, 64);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    setPalette(pal);
    setAutoFillBackground(true);

    message = new QLabel(Languages::lang_win_upgrade_label_upgradingquorvanel(), this);
    message->setObjectName(QStringLiteral("message"));
    message->setGeometry(165, 14, 288, 20);
    message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ProgressWheel1 = new QProgressBar(this);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(292, 46, 34, 37);
    ProgressWheel1->setRange(0, 0);   // busy indicator
    ProgressWheel1->setTextVisible(false);

    readmetext = new QPlainTextEdit(this);
    readmetext->setObjectName(QStringLiteral("readmetext"));
    readmetext->setGeometry(20, 98, 579, 299);
    readmetext->setReadOnly(true);
    readmetext->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    readmetext->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This text stays when Event_Open cannot read the readme.
    readmetext->setPlainText(Platform::DisplayText(Languages::lang_win_upgrade_label_upgradetext()));

    OK = new QPushButton(Languages::lang_button_ok(), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setGeometry(519, 409, 80, 20);
    OK->setDefault(true);
    OK->setAutoDefault(false);
    // Only finish() enables OK, so the dialog cannot be dismissed with it before then.
    OK->setEnabled(false);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Action(); });

    resize(designWidth, designHeight);
    // Runs after the widgets exist and before obtain shows the window, so the readme is already in
    // place when the window appears.
    Event_Open();
}

void upgradewindow::Event_Open()
{
    const QString path = App::getresources(QStringLiteral("readme.txt"), QStringLiteral("readme.txt"));
    QFile f(path);
    // A file that cannot be opened or is larger than maxReadmeBytes leaves the text set in the
    // constructor.
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxReadmeBytes)
        return;
    readmetext->setPlainText(Platform::DisplayText(QString::fromUtf8(f.read(maxReadmeBytes))));
}

void upgradewindow::finish()
{
    OK->setEnabled(true);
    ProgressWheel1->setVisible(false);
    message->setText(Languages::getlang(Languages::lang_win_print_codetext_upgradecomplete()));
}

void upgradewindow::OK_Action()
{
    close();
}

void upgradewindow::Event_Close()
{
    // closeEvent and done can both reach this, and the flag makes every call after the first do
    // nothing.
    if (closed_)
        return;
    closed_ = true;
    App::upgradeclosed = true;
}

void upgradewindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    DialogKit::undoMinimise(this, event);
}

void upgradewindow::closeEvent(QCloseEvent* event)
{
    // A close that the base handler or a caller refused is not counted as closing.
    QDialog::closeEvent(event);
    if (event->isAccepted())
        Event_Close();
}

void upgradewindow::done(int result)
{
    Event_Close();
    QDialog::done(result);
}

void upgradewindow::resizeEvent(QResizeEvent* event)
{
    // The text area follows all four edges, OK the bottom and right edges.
    const int dw = event->size().width() - designWidth;
    const int dh = event->size().height() - designHeight;
    // Clamped at 0: a window 350 pixels shorter than the design would otherwise give the text area
    // a height of -51.
    readmetext->setGeometry(20, 98, std::max(0, 579 + dw), std::max(0, 299 + dh));
    OK->move(519 + dw, 409 + dh);
    QDialog::resizeEvent(event);
}

class upgradewindow* upgradewindow()
{
    // With WA_DeleteOnClose the deleted window clears the QPointer SingleInstance keeps, so a call
    // after closing makes and shows a new window.
    return SingleInstance<class upgradewindow>::obtain([] { return new class upgradewindow(); }, nullptr, true);
}

class upgradewindow* upgradewindowIfAny()
{
    return SingleInstance<class upgradewindow>::existing();
}
