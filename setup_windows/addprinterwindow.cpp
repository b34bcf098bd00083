/*
 * Runs the single add-proofer dialog. The typed name goes through ProoferNames::check; only an
 * Accepted verdict leads to ProoferNames::add and a close. Any other verdict shows
 * ProoferNames::refusal's message and keeps the dialog open. Cancel, Escape and the close box all
 * end through close(). An accepted close releases the SingleInstance slot, and WA_DeleteOnClose
 * deletes the dialog, so addprinterwindow() then creates a new one.
 */
#include "setup_windows/addprinterwindow.h"

#include "app_shell/singleinstance.h"
#include "app_shell/uikit.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "setup_windows/proofernames.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

addprinterwindow::addprinterwindow()
{
    setObjectName(QStringLiteral("addprinterwindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::lang_win_addprinter_title());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(406, 131);
    UiKit::paintBackground(this);

    OK = UiKit::pushButton(this, "OK", 306, 91, 80, 20, Languages::lang_button_ok());
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, [this] { OK_Action(); });

    Cancel = UiKit::pushButton(this, "Cancel", 217, 91, 80, 20, Languages::lang_button_cancel());
    Cancel->setAutoDefault(false);
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Action(); });

    StaticText1 = UiKit::staticText(this, "StaticText1", 16, 10, 189, 20, Languages::lang_win_addprinter_label_addproofer(),
                                    Qt::AlignLeft);

    printername = UiKit::lineEdit(this, "printername", 16, 37, 370, 22);
    // The name field's base is painted white, whatever palette UiKit gave it.
    QPalette white = printername->palette();
    white.setColor(QPalette::Base, Qt::white);
    printername->setPalette(white);

    // An example name in a size-10 system font, on the caption's row to its right.
    StaticText2 = UiKit::staticText(this, "StaticText2", 244, 11, 142, 20, QStringLiteral("e.g. Epson Stylus pro 7800"),
                                    Qt::AlignLeft, UiKit::systemFont(10));

    // Tab order is OK, Cancel, printername.
    setTabOrder(OK, Cancel);
    setTabOrder(Cancel, printername);
}

void addprinterwindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // opened_ makes Event_Open run on the first show only, so a later show leaves the focus where
    // it was.
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
}

void addprinterwindow::Event_Open()
{
    printername->setFocus();
}

void addprinterwindow::OK_Action()
{
    // The name as typed: blanks count as characters.
    const QString name = printername->text();
    const ProoferNames::Verdict verdict = ProoferNames::check(name);
    // The check lets the event loop run; a close or a quit there ends the adding.
    if (Platform::ClosedOrQuitting(this))
        return;
    if (verdict != ProoferNames::Verdict::Accepted) {
        // The dialog stays open with the name as typed, so it can be corrected and tried again.
        Platform::MsgBox(ProoferNames::refusal(verdict));
        return;
    }
    ProoferNames::add(name);
    close();
}

void addprinterwindow::Cancel_Action()
{
    close();
}

void addprinterwindow::keyPressEvent(QKeyEvent* event)
{
    // Escape presses Cancel, so the dialog closes through its close path.
    if (event->key() == Qt::Key_Escape) {
        Cancel_Action();
        return;
    }
    QDialog::keyPressEvent(event);
}

void addprinterwindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // Released only when the close went through; a close that was ignored leaves this dialog
    // registered as the single instance.
    if (event->isAccepted())
        SingleInstance<class addprinterwindow>::release(this);
}

class addprinterwindow* addprinterwindow()
{
    return SingleInstance<class addprinterwindow>::obtain([] { return new class addprinterwindow(); });
}

class addprinterwindow* addprinterwindowIfExists()
{
    return SingleInstance<class addprinterwindow>::existing();
}
