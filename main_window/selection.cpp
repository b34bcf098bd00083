// The user's choice of chart and proofer in the main window's two pop-ups.
#include "main_window/mainwindow.h"

#include "app_shell/app.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"

#include <QComboBox>
#include <QSignalBlocker>

void mainwindow::targetlist_Change()
{
    const QString previous = ColourManager::currenttarget;
    const int k = targetlist->currentIndex();
    if (!menusbuilt)
        return;
    // An emptied list offers no row to act on.
    if (k < 0)
        return;
    const QString chosen = targetlist->itemData(k).toString();

    if (!ColourManager::finished) {
        ColourManager::currenttarget = chosen;
    } else {
        App::suggestionsclosed = false;
        // The measurement belongs to the chart in force; it can be carried over only to a
        // chart with the same strip layout.
        const int32_t perRow = ColourManager::targetnumpatches;
        const int32_t rows = ColourManager::targetnumrows;
        const bool loaded = App::loadchart(chosen);
        if (Platform::ClosedOrQuitting(this))
            return;
        if (!loaded) {
            Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_cannotloadchart()), Platform::MsgOKOnly, QString());
        } else if (ColourManager::targetnumpatches == perRow && ColourManager::targetnumrows == rows
                   && ColourManager::recalculatede()) {
            ColourManager::currenttarget = chosen;
        } else {
            const QString question =
                targetlist->itemText(k) + Languages::getlang(Languages::lang_msgbox_differentchart());
            const int answer = Platform::MsgBox(question, Platform::MsgOKCancelQuestion, QString());
            if (Platform::ClosedOrQuitting(this))
                return;
            if (answer == Platform::MsgOK) {
                ColourManager::currenttarget = targetlist->itemData(k).toString();
                App::resetmeasurements();
            } else {
                int found = -1;
                for (int row = 0; row < targetlist->count(); ++row) {
                    if (targetlist->itemData(row).toString().compare(previous, Qt::CaseInsensitive) == 0) {
                        found = row;
                        break;
                    }
                    App::yield();
                    if (Platform::ClosedOrQuitting(this))
                        return;
                }
                const QSignalBlocker block(targetlist);
                // Without a row for the previous chart nothing stays selected, so the
                // measurement is not evaluated against a chart it was not computed for.
                targetlist->setCurrentIndex(found);
                App::loadchart(previous);
            }
        }
    }
    if (Platform::ClosedOrQuitting(this))
        return;
    updatemainwindow();
}

void mainwindow::printerlist_Change()
{
    if (!menusbuilt)
        return;
    const int row = printerlist->currentIndex();
    if (row < 0)
        return;
    // The chosen row's own text: rows skip empty proofer entries, so a row index is no
    // index into the proofer list.
    ColourManager::currentprinter = printerlist->itemText(row);
    updatemainwindow();
}
