#include "setup_windows/prefswindow.h"

#include "app_shell/app.h"
#include "app_shell/app_menu.h"
#include "app_shell/chartreader.h"
#include "app_shell/dialogkit.h"
#include "app_shell/numberformat.h"
#include "app_shell/singleinstance.h"
#include "app_shell/tolerancetext.h"
#include "app_shell/uikit.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "setup_windows/addprinterwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t toleranceMask[] = u"#.00";

QString toleranceText(float value)
{
    return NumberFormat::format(value, toleranceMask);
}

// A separator in the light grey of the window's rules.
QFrame* separator(QWidget* parent, const char* name, int x, int y, int w)
{
    QFrame* line = UiKit::separator(parent, name, x, y, w);
    QPalette p = line->palette();
    p.setColor(QPalette::WindowText, QColor(170, 170, 170));
    line->setPalette(p);
    return line;
}

// The small "+" and "-" buttons beside the two lists; they never take the keyboard focus.
QPushButton* bevelButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    QPushButton* b = UiKit::pushButton(parent, name, x, y, 22, 22, caption, UiKit::systemFont(12));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    return b;
}

// The option boxes start checked, before their handlers are connected.
QCheckBox* checkBox(QWidget* parent, const char* name, int x, int y)
{
    QCheckBox* c = UiKit::checkBox(parent, name, x, y, 20, 20);
    c->setChecked(true);
    return c;
}

QLineEdit* toleranceField(QWidget* parent, const char* name, int top)
{
    QLineEdit* f = UiKit::lineEdit(parent, name, 745, top, 54, 22);
    f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return f;
}

QLabel* rightLabel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text)
{
    return UiKit::staticText(parent, name, x, y, w, h, text, Qt::AlignRight);
}

QLabel* heading(QWidget* parent, const char* name, int x, int y, int w, const QString& text)
{
    return UiKit::staticText(parent, name, x, y, w, 20, text, Qt::AlignLeft);
}

} // namespace

QString Prefswindow::lang_msgbox_onechartdefined()
{
    return Languages::Prefswindow_lang_msgbox_onechartdefined();
}

Prefswindow::Prefswindow()
{
    setObjectName(QStringLiteral("Prefswindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::lang_win_preferences_title());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(designWidth, designHeight);
    UiKit::paintBackground(this);

    // Left group: date style, company, proofers, charts, language. The group boxes are
    // frames only; the controls are placed in the window's coordinates above them.
    GroupBox1 = UiKit::groupBox(this, "GroupBox1", 27, 12, 371, 348);

    StaticText2 = heading(this, "StaticText2", 46, 22, 305, Languages::lang_win_preferences_label_dateformatlabel());
    StaticText2->setToolTip(QStringLiteral("How the time of measurement is displayed in Labels"));
    Separator6 = separator(this, "Separator6", 49, 41, 314);
    datelist = UiKit::popup(this, "datelist", 46, 48, 279, 20);
    for (const QString& row : Languages::lang_win_preferences_fieldvalue_dateformatddown().split(QLatin1Char('\r')))
        datelist->addItem(Platform::UndoubleAmpersands(row));

    StaticText8 = heading(this, "StaticText8", 46, 123, 295, Languages::lang_label_companyname());
    Separator4 = separator(this, "Separator4", 46, 142, 314);
    companyname = UiKit::lineEdit(this, "companyname", 46, 147, 335, 22);
    UiKit::limitCharacters(companyname, 32);
    companyname->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    StaticText1 = heading(this, "StaticText1", 46, 181, 295, Languages::lang_label_selectproofer());
    Separator2 = separator(this, "Separator2", 46, 200, 314);
    printerlist = UiKit::popup(this, "printerlist", 46, 204, 279, 20);
    addprinterbutton = bevelButton(this, "addprinterbutton", QStringLiteral("+"), 341, 203);
    removeprinterbutton = bevelButton(this, "removeprinterbutton", QStringLiteral("-"), 364, 203);

    StaticText7 = heading(this, "StaticText7", 46, 244, 295, Languages::lang_label_chartstandard());
    Separator3 = separator(this, "Separator3", 46, 263, 314);
    targetlist = UiKit::popup(this, "targetlist", 46, 269, 280, 20);
    addstandard = bevelButton(this, "addstandard", QStringLiteral("+"), 341, 268);
    removestandard = bevelButton(this, "removestandard", QStringLiteral("-"), 364, 268);

    StaticText15 = heading(this, "StaticText15", 46, 301, 242, Languages::lang_label_language());
    Separator7 = separator(this, "Separator7", 46, 324, 261);
    languagemenu = UiKit::popup(this, "languagemenu", 46, 327, 289, 20);
    languagemenu_Open();

    // Right group: the six tolerances and the two option boxes.
    GroupBox2 = UiKit::groupBox(this, "GroupBox2", 411, 12, 402, 311);

    primarydelabel = rightLabel(this, "primarydelabel", 443, 38, 291, 20, Languages::lang_win_preferences_label_primarycoloursde());
    PrimaryDE = toleranceField(this, "PrimaryDE", 34);
    paperdelabel = rightLabel(this, "paperdelabel", 443, 68, 291, 20, Languages::lang_win_preferences_label_papercolourde());
    PaperDE = toleranceField(this, "PaperDE", 64);
    averagedelabel = rightLabel(this, "averagedelabel", 443, 98, 291, 20, Languages::lang_label_averagede());
    AverageDE = toleranceField(this, "AverageDE", 96);
    maximumdelabel = rightLabel(this, "maximumdelabel", 443, 128, 291, 20, Languages::lang_label_maximumde());
    MaximumDE = toleranceField(this, "MaximumDE", 126);

    StaticText13 = rightLabel(this, "StaticText13", 443, 160, 322, 20, Languages::lang_win_preferences_label_additionaliso());
    useiso126477 = checkBox(this, "useiso126477", 779, 160);
    StaticText14 = UiKit::staticText(this, "StaticText14", 443, 183, 340, 32, Languages::lang_win_preferences_label_extrahue(),
                                     Qt::AlignRight, UiKit::systemFont(10));
    StaticText14->setWordWrap(true);

    maximumdelabel1 = rightLabel(this, "maximumdelabel1", 443, 216, 291, 20, Languages::lang_win_preferences_label_maximumprimarydh());
    PrimaryDH = toleranceField(this, "PrimaryDH", 214);
    maximumdelabel11 = rightLabel(this, "maximumdelabel11", 443, 246, 291, 20, Languages::lang_win_preferences_label_averagegreydh());
    GreyBalanceDH = toleranceField(this, "GreyBalanceDH", 244);

    StaticText9 = rightLabel(this, "StaticText9", 421, 279, 346, 19, Languages::lang_win_preferences_label_usetolerancesforchartdef());
    usecharttolerances = checkBox(this, "usecharttolerances", 779, 278);

    StaticText10 = rightLabel(this, "StaticText10", 443, 328, 324, 30, Languages::lang_win_preferences_label_pdfrepgeneration());
    StaticText10->setWordWrap(true);
    openpdf = checkBox(this, "openpdf", 779, 328);
    StaticText11 = rightLabel(this, "StaticText11", 443, 360, 324, 20, Languages::lang_win_preferences_label_suggestionverification());
    showsuggestion = checkBox(this, "showsuggestion", 779, 360);

    Cancel = UiKit::pushButton(this, "Cancel", 27, 386, 96, 20, Languages::lang_button_cancel());
    defaults = UiKit::pushButton(this, "defaults", 580, 386, 106, 20, Languages::lang_button_defaults());
    OK = UiKit::pushButton(this, "OK", 710, 386, 96, 20, Languages::lang_button_ok());
    for (QPushButton* b : {Cancel, defaults, OK})
        b->setAutoDefault(false);
    OK->setDefault(true);

    connect(OK, &QPushButton::clicked, this, [this] { OK_Action(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Action(); });
    connect(defaults, &QPushButton::clicked, this, [this] { defaults_Action(); });
    // Set from code or by the user, a change of state runs the handler.
    connect(usecharttolerances, &QCheckBox::toggled, this, [this] { usecharttolerances_Action(); });
    connect(useiso126477, &QCheckBox::toggled, this, [this] { useiso126477_Action(); });
    connect(datelist, &QComboBox::currentIndexChanged, this, [this] { datelist_Change(); });
    connect(printerlist, &QComboBox::currentIndexChanged, this, [this] { printerlist_Change(); });
    connect(addprinterbutton, &QPushButton::clicked, this, [this] { addprinterbutton_Action(); });
    connect(removeprinterbutton, &QPushButton::clicked, this, [this] { removeprinterbutton_Action(); });
    connect(addstandard, &QPushButton::clicked, this, [this] { addstandard_Action(); });
    connect(removestandard, &QPushButton::clicked, this, [this] { removestandard_Action(); });
}

// ---- opening, filling and handing over ------------------------------------------------

void Prefswindow::Event_Open()
{
    MainWindowServices* main = Windows::existingMainwindowIfAny();
    const QWidget* mw = main ? main->widget() : nullptr;
    int top = y();
    if (mw) {
        // Centred on the main window's stored top; never higher than 32.
        top = static_cast<int>(std::trunc(Windowpositions::mainwindowtop + (mw->height() - height()) / 2.0));
        top = std::max(top, 32);
    }
    move(x(), top);

    usecharttolerances->setChecked(ColourManager::usecharttolerances);
    openpdf->setChecked(App::openpdf);
    showsuggestion->setChecked(ColourManager::showsuggestions);
    updatelists();
    if (Platform::ClosedOrQuitting(this))
        return;
    updatetolerances();
    companyname->setText(ColourManager::companyname);
    useiso126477->setChecked(ColourManager::useiso126477);
    // A stored date style without a row leaves the pop-up without a selection; OK then
    // keeps the stored style.
    datelist->setCurrentIndex(App::dateformat >= 0 && App::dateformat < datelist->count() ? App::dateformat : -1);

    Windows::hideSuggestionsIfVisible();
    companyname->setFocus();

    if (mw)
        move(static_cast<int>(std::trunc(mw->x() + (mw->width() - width()) / 2.0)), this->y());

    measuredLayout_ = loadedLayout();
    opening_ = {ColourManager::usecharttolerances, ColourManager::printers, ColourManager::totalprinters,
                ColourManager::currentprinter, ColourManager::currenttarget, Windowpositions::positions};
}

void Prefswindow::updatelists()
{
    filllists(false, true);
}

namespace {

// The row whose key is exactly key (the chart rows' data, the proofer rows' text); -1 when
// none is.
int rowOf(const QComboBox* popup, const QString& key, bool byData)
{
    if (key.isEmpty())
        return -1;
    return byData ? popup->findData(key) : popup->findText(key, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

void Prefswindow::filllists(bool keepPicks, bool putInUse)
{
    using namespace ColourManager;
    QString chartPick;
    QString prooferPick;
    if (keepPicks) {
        if (currenttarget == filledFor_.chart && targetlist->currentIndex() >= 0)
            chartPick = targetlist->currentData().toString();
        if (currentprinter == filledFor_.proofer && printerlist->currentIndex() >= 0)
            prooferPick = printerlist->currentText();
    }

    // The fills let the event loop run, where a quit or a close may end the window.
    const int chartRow = App::fillchartpopup(targetlist, currenttarget, true);
    if (Platform::ClosedOrQuitting(this))
        return;

    // Each proofer row carries the position of its entry in the proofer list, so that the
    // row removed is the one chosen even where empty entries got no row.
    const int printerRow = App::fillprinterpopup(printerlist, currentprinter, true);
    if (Platform::ClosedOrQuitting(this))
        return;

    // Without a match the first row; the values put in use take the letter case of the list.
    if (printerlist->count() > 0) {
        printerlist->setCurrentIndex(std::max(printerRow, 0));
        if (putInUse)
            currentprinter = printerlist->currentText();
        const int picked = rowOf(printerlist, prooferPick, false);
        if (picked >= 0)
            printerlist->setCurrentIndex(picked);
    }
    if (targetlist->count() > 0) {
        targetlist->setCurrentIndex(std::max(chartRow, 0));
        if (putInUse)
            currenttarget = targetlist->currentData().toString();
        const int picked = rowOf(targetlist, chartPick, true);
        if (picked >= 0)
            targetlist->setCurrentIndex(picked);
    }
    filledFor_ = {currenttarget, currentprinter};
    update();
}

void Prefswindow::updatemainwindow()
{
    if (targetlist->currentIndex() < 0 || printerlist->currentIndex() < 0)
        return;
    if (targetlist->currentText().isEmpty() || printerlist->currentText().isEmpty())
        return;
    ColourManager::currenttarget = targetlist->currentData().toString();
    ColourManager::currentprinter = printerlist->currentText();
    App::loadchart(ColourManager::currenttarget);
    if (MainWindowServices* w = Windows::existingMainwindowIfAny()) {
        w->setwidth();
        w->updatetolerances();
        w->refresh(true);
    }
}

void Prefswindow::updatetolerances()
{
    const bool chart = usecharttolerances->isChecked();
    const ColourManager::ToleranceSet shown = ColourManager::toleranceSet(chart);
    PrimaryDE->setText(toleranceText(shown.primary));
    PaperDE->setText(toleranceText(shown.paper));
    MaximumDE->setText(toleranceText(shown.maximum));
    AverageDE->setText(toleranceText(shown.average));
    GreyBalanceDH->setText(toleranceText(shown.greyBalanceDH));
    PrimaryDH->setText(toleranceText(shown.primaryDH));
    for (QLineEdit* f : {PrimaryDE, PaperDE, MaximumDE, AverageDE})
        f->setEnabled(!chart);
    for (QLineEdit* f : {GreyBalanceDH, PrimaryDH})
        f->setEnabled(!chart && useiso126477->isChecked());
    update();
}

// ---- OK, Cancel, Defaults and the option boxes ----------------------------------------

Prefswindow::Layout Prefswindow::loadedLayout()
{
    return Layout{ColourManager::targetnumpatches, ColourManager::targetnumrows};
}

void Prefswindow::settleMeasurement(bool chartLoaded, bool chartChanged)
{
    if (!ColourManager::finished)
        return;
    // A measurement is only ever shown against the reference values it was measured for,
    // or re-evaluated against another chart of the same layout.
    bool keep = chartLoaded && loadedLayout() == measuredLayout_;
    if (keep && chartChanged)
        keep = ColourManager::recalculatede();
    if (!keep) {
        App::resetmeasurements();
        ColourManager::finished = false;
    }
}

bool Prefswindow::readTolerances(std::array<float, 6>& values)
{
    struct Field {
        QLineEdit* field;
        QLabel* label;
    };
    const Field fields[6] = {{PrimaryDE, primarydelabel}, {PaperDE, paperdelabel},   {MaximumDE, maximumdelabel},
                             {AverageDE, averagedelabel}, {GreyBalanceDH, maximumdelabel11}, {PrimaryDH, maximumdelabel1}};
    for (int k = 0; k < 6; ++k) {
        if (!parseTolerance(fields[k].field->text(), &values[k])) {
            Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_tolerancenotvalid(), fields[k].label->text()));
            if (fields[k].field->isEnabled()) {
                fields[k].field->setFocus();
                fields[k].field->selectAll();
            }
            return false;
        }
    }
    return true;
}

void Prefswindow::OK_Action()
{
    using namespace ColourManager;

    // Typed tolerances are checked before anything takes effect: a refused text leaves the
    // window open with every setting as it was.
    std::array<float, 6> tolerances{};
    const bool storeTolerances = !usecharttolerances->isChecked();
    if (storeTolerances && !readTolerances(tolerances))
        return;

    // Every choice is read before the first call that lets the event loop run: an
    // activation meanwhile refills the lists.
    const QString chosen = targetlist->currentIndex() >= 0 ? targetlist->currentData().toString() : QString();
    const int printerRow = printerlist->currentIndex();
    const QString printer = printerRow >= 0 ? printerlist->itemText(printerRow) : QString();
    const QString company = companyname->text();
    const bool pdf = openpdf->isChecked();
    const bool suggestions = showsuggestion->isChecked();
    const int dateRow = datelist->currentIndex();
    const QString code = languagemenu->currentIndex() >= 0 ? languagemenu->currentData().toString() : QString();

    const bool chosenLoaded = !chosen.isEmpty() && App::loadchart(chosen);
    if (Platform::ClosedOrQuitting(this))
        return;
    if (chosenLoaded) {
        if (storeTolerances) {
            prefsprimarytolerance = tolerances[0];
            prefspapertolerance = tolerances[1];
            prefsmaximumtolerance = tolerances[2];
            prefsaveragetolerance = tolerances[3];
            prefsgreybalanceDHTolerance = tolerances[4];
            prefsprimaryDHTolerance = tolerances[5];
        }
        App::openpdf = pdf;
        currenttarget = chosen;
        if (printerRow >= 0)
            currentprinter = printer;
        ColourManager::companyname = company;
    }
    showsuggestions = suggestions;
    // A stored date style without a row is kept.
    if (dateRow >= 0)
        App::dateformat = dateRow;

    const bool reloaded = App::loadchart(currenttarget);
    if (Platform::ClosedOrQuitting(this))
        return;

    // A finished measurement is settled against the chart now in force; the steps for it
    // below run also when that clears it.
    const bool measured = ColourManager::finished;
    if (measured) {
        settleMeasurement(reloaded, true);
        App::buildtargetlist();
        if (Platform::ClosedOrQuitting(this))
            return;
    }

    // What was accepted is stored whether or not a measurement is finished, so a later
    // Cancel reads these values back. Asked for while a handler lets the event loop run,
    // the save waits until none does.
    App::SetPreferences(true);
    if (Platform::ClosedOrQuitting(this))
        return;

    if (!measured) {
        // The main window shows the tolerances now in force.
        if (MainWindowServices* w = Windows::existingMainwindowIfAny())
            w->updatetolerances();
    } else {
        if (MainWindowServices* w = Windows::existingMainwindowIfAny()) {
            w->setwidth();
            w->updatelists();
        }
        if (Platform::ClosedOrQuitting(this))
            return;
        // The pop-ups show what was just applied, so a chosen chart that could not be
        // loaded never becomes current here.
        updatelists();
        if (Platform::ClosedOrQuitting(this))
            return;
        updatemainwindow();
        if (Platform::ClosedOrQuitting(this))
            return;
    }

    // The normal shutdown closes the main window, which writes the preferences with the
    // new code.
    if (Languages::askToSwitch(code))
        MenuHandlers::quitApplication();
    // The normal shutdown may have closed the window already.
    if (!Platform::ClosedOrQuitting(this))
        close();
}

void Prefswindow::Cancel_Action()
{
    // Cancel undoes what this opening did at once, and nothing the run changed elsewhere: the
    // chart-tolerances box, the proofer list, the chart and proofer in use and the places
    // Defaults reset are put back as they were when the window opened, and the rebuild of the
    // chart list puts that chart back in force. A chart added or removed stays so: its file was
    // written or deleted.
    namespace CM = ColourManager;
    const QString previousTarget = CM::currenttarget;
    CM::usecharttolerances = opening_.chartTolerances;
    CM::printers = opening_.proofers;
    CM::totalprinters = opening_.proofercount;
    CM::currentprinter = opening_.proofer;
    // A chart removed in this opening is gone for good: the one put in its place stays in use.
    if (!opening_.chart.isEmpty() && QFileInfo::exists(App::chartsFolder() + QLatin1Char('/') + opening_.chart))
        CM::currenttarget = opening_.chart;
    Windowpositions::positions = opening_.positions;
    const bool loaded = App::buildtargetlist();
    if (Platform::ClosedOrQuitting(this))
        return;
    if (CM::finished)
        settleMeasurement(loaded, CM::currenttarget.compare(previousTarget, Qt::CaseInsensitive) != 0);
    // The main window shows the tolerances now in force; the rebuild has sized and redrawn it
    // for the chart, and the window's closing refills its lists.
    if (MainWindowServices* w = Windows::existingMainwindowIfAny())
        w->updatetolerances();
    close();
}

void Prefswindow::defaults_Action()
{
    App::SetDefaults(false);
    if (Platform::ClosedOrQuitting(this))
        return;
    // The window shows the option now in force, the chart's tolerances: the box ticked and the
    // fields as its own handler sets them, so what OK stores is what the window showed.
    {
        const QSignalBlocker quiet(usecharttolerances);
        usecharttolerances->setChecked(ColourManager::usecharttolerances);
    }
    updatetolerances();
}

void Prefswindow::usecharttolerances_Action()
{
    ColourManager::usecharttolerances = usecharttolerances->isChecked();
    updatetolerances();
}

void Prefswindow::useiso126477_Action()
{
    ColourManager::useiso126477 = useiso126477->isChecked();
    updatetolerances();
}

void Prefswindow::datelist_Change() {}

void Prefswindow::printerlist_Change() {}

void Prefswindow::languagemenu_Open()
{
    // Filled while the window is built: no event-loop yield here, so no waiting event can
    // reach a window that is not yet the one instance.
    App::filllanguagepopup(languagemenu);
}

// ---- proofers and chart definitions ----------------------------------------------------

void Prefswindow::addprinterbutton_Action()
{
    bringUp(addprinterwindow());
}

void Prefswindow::removeprinterbutton_Action()
{
    using namespace ColourManager;
    if (totalprinters <= 1) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_oneprinterdefined()));
        return;
    }
    const int row = printerlist->currentIndex();
    if (row < 0)
        return;
    const QString name = printerlist->itemText(row);
    const int count = std::clamp<int32_t>(totalprinters, 0, listSlots);
    // The row's own entry position, checked against the name it shows.
    bool ok = false;
    int entry = printerlist->itemData(row).toInt(&ok);
    if (!ok || entry < 0 || entry >= count || printers.at(entry) != name) {
        entry = -1;
        for (int i = 0; i < count && entry < 0; ++i) {
            if (printers.at(i) == name)
                entry = i;
        }
    }
    if (entry < 0)
        return;

    const QString question = Languages::getlang(Languages::lang_win_main_sureemoveprinter()) + QLatin1Char('\r') + name;
    const bool confirmed = Platform::MsgBox(question, Platform::MsgOKCancelStop,
                                            Languages::getlang(Languages::lang_msgbox_removeprinter())) == Platform::MsgOK;
    if (Platform::ClosedOrQuitting(this))
        return;
    if (confirmed) {
        // The list is closed up whole even when a quit or a close arrives meanwhile. The
        // save they cause waits until no handler lets the event loop run, so it stores the
        // list and the current proofer as they are once the removal is done.
        for (int i = entry; i + 1 < count; ++i) {
            printers.at(i) = printers.at(i + 1);
            App::yield();
        }
        printers.at(count - 1).clear();
        totalprinters = count - 1;
        // A removed current proofer gives way to the list's first, as the pop-ups refilled
        // below choose it.
        const auto named = [](const QString& p) { return p.compare(currentprinter, Qt::CaseInsensitive) == 0; };
        if (std::none_of(printers.begin(), printers.begin() + totalprinters, named)) {
            const auto first = std::find_if(printers.begin(), printers.begin() + totalprinters,
                                            [](const QString& p) { return !p.isEmpty(); });
            if (first != printers.begin() + totalprinters)
                currentprinter = *first;
        }
    }
    if (Platform::ClosedOrQuitting(this))
        return;
    filllists(true, true);
    if (Platform::ClosedOrQuitting(this))
        return;
    if (MainWindowServices* w = Windows::existingMainwindowIfAny())
        w->refresh(true);
    update();
}

void Prefswindow::addstandard_Action()
{
    if (Windows::showAddstandardwindow)
        Windows::showAddstandardwindow();
}

void Prefswindow::removestandard_Action()
{
    using namespace ColourManager;
    const QString folder = App::chartsFolder();
    if (targetlist->count() == 1) {
        Platform::MsgBox(Languages::getlang(lang_msgbox_onechartdefined()));
        return;
    }
    const int row = targetlist->currentIndex();
    if (row < 0)
        return;
    const QString displayName = targetlist->itemText(row);
    const QString file = targetlist->itemData(row).toString();
    const QString question = Languages::getlang(Languages::lang_win_pref_suretodeletechartdef()) + QLatin1Char('\r') + displayName;

    const QString path = folder + QLatin1Char('/') + file;
    // The name comes from the chart list; it never leads outside the chart folder.
    if (!folder.isEmpty() && ChartReader::isSafeChartFileName(file) && QFileInfo::exists(path)) {
        const bool confirmed =
            Platform::MsgBox(question, Platform::MsgOKCancelStop, QStringLiteral("Remove Chart")) == Platform::MsgOK;
        if (Platform::ClosedOrQuitting(this))
            return;
        if (confirmed)
            QFile::remove(path);
    }
    if (Platform::ClosedOrQuitting(this))
        return;

    const QString previousTarget = currenttarget;
    const bool kept = App::buildtargetlist();
    // The rebuild yields, where a quit or a close may end this window. The shared list
    // already matches the folder then, and a measurement whose chart is gone was cleared by
    // the rebuild; what follows works through this window's list.
    if (Platform::ClosedOrQuitting(this))
        return;
    filllists(true, true);
    if (Platform::ClosedOrQuitting(this))
        return;
    // The rebuild put the current chart back in force; when it was the one removed, the
    // list's first chart is current now and is loaded in its place.
    const bool changed = currenttarget.compare(previousTarget, Qt::CaseInsensitive) != 0;
    const bool loaded = changed ? App::loadchart(currenttarget) : kept;
    if (Platform::ClosedOrQuitting(this))
        return;
    settleMeasurement(loaded, changed);
    if (MainWindowServices* w = Windows::existingMainwindowIfAny()) {
        w->setwidth();
        w->updatetolerances();
        w->refresh(true);
    }
    update();
}

// ---- window events -------------------------------------------------------------------

void Prefswindow::Event_Activate()
{
    // An activation (a message box or a dialog closing, the user coming back from another
    // window) shows the lists as they are now and keeps what the user picked in them; what is in
    // use changes only by OK, Cancel and the "+" and "-" buttons. While a handler or a fill
    // lets the event loop run, the lists may be half changed (a rebuild of the chart list
    // rewrites its entries one by one) or half shown: the pop-ups are filled once none does.
    if (Platform::InsideYield()) {
        Platform::AfterYields([window = QPointer<class Prefswindow>(this)] {
            if (window && !Platform::ClosedOrQuitting(window))
                window->Event_Activate();
        });
        return;
    }
    filllists(true, false);
}

void Prefswindow::Event_Close()
{
    if (MainWindowServices* w = Windows::existingMainwindowIfAny())
        w->updatelists();
}

bool Prefswindow::Event_KeyDown(const QString& key)
{
    if (key == DialogKit::escapeKey)
        close();
    return false;
}

void Prefswindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes through the close path, so Event_Close runs; the dialog's own Escape
    // handling (which only hides) is never reached.
    const bool escape = event->key() == Qt::Key_Escape;
    Event_KeyDown(DialogKit::keyText(event));
    if (escape || Platform::ClosedOrQuitting(this))
        return;
    QDialog::keyPressEvent(event);
}

void Prefswindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    DialogKit::undoMinimise(this, event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        Event_Activate();
}

void Prefswindow::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (!event->isAccepted())
        return;
    SingleInstance<class Prefswindow>::release(this);
    Event_Close();
}

class Prefswindow* Prefswindow()
{
    return SingleInstance<class Prefswindow>::obtain([] { return new class Prefswindow(); },
                                                     [](class Prefswindow* w) { w->Event_Open(); });
}

class Prefswindow* PrefswindowIfExists()
{
    return SingleInstance<class Prefswindow>::existing();
}
