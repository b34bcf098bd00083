#include "setup_windows/addstandardwindow.h"

#include "app_shell/app.h"
#include "app_shell/dialogkit.h"
#include "app_shell/numberformat.h"
#include "app_shell/savefailures.h"
#include "app_shell/singleinstance.h"
#include "app_shell/tolerancetext.h"
#include "app_shell/uikit.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/guardedapplication.h"
#include "platform/platform.h"
#include "platform/safefile.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/striplayouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {

const QString layoutHelp = QStringLiteral(
    "Choose the Quorvanel layout if you are using the included control strip. Choose FOGRA mediawedge 2.0a if you "
    "are using the FOGRA mediawedge as your control strip.");

// The prefix desclabel shows in front of the description, by layout row tag. It is the
// layout's name prefix, except that the AGFA row reads "Agfa".
struct ShownPrefix {
    const char* tag;
    const char* prefix;
};
constexpr ShownPrefix shownPrefixes[] = {
    {"Quorvanel", "Quorvanel ISO - "}, {"Quorvanel ISO V3", "Quorvanel ISO V3 - "},
    {"QuorvanelOld", "Quorvanel (Old)- "}, {"FOGRA", "FMW2.0a - "}, {"FOGRA3", "FMW3.0a - "},
    {"IDEA", "IDEA- "}, {"AGFA Fogra Cert", "Agfa Fogra Cert - "},
};

// Positions in the tables are window coordinates; a control inside a group box is placed
// relative to the box.
QRect inBox(const QWidget* box, int x, int y, int w, int h)
{
    return QRect(x - box->x(), y - box->y(), w, h);
}

QLabel* text(QWidget* box, const char* name, int x, int y, int w, int h, const QString& caption,
             Qt::Alignment align = Qt::AlignLeft)
{
    const QRect r = inBox(box, x, y, w, h);
    return UiKit::staticText(box, name, r.x(), r.y(), r.width(), r.height(), caption, align);
}

QLineEdit* field(QWidget* box, const char* name, int x, int y, int w, int h, Qt::Alignment align)
{
    const QRect r = inBox(box, x, y, w, h);
    QLineEdit* f = UiKit::lineEdit(box, name, r.x(), r.y(), r.width(), r.height());
    f->setAlignment(align | Qt::AlignVCenter);
    return f;
}

void line(QWidget* box, const char* name, int x1, int y, int x2)
{
    const QRect r = inBox(box, x1, y, x2 - x1, 1);
    UiKit::separator(box, name, r.x(), r.y(), r.width());
}

// A translated text longer than its label grows the label into the free room of its group
// box, up to this distance from the box's edge; texts that fit keep the label where it stands.
void fitText(QLabel* label)
{
    UiKit::widenToText(label, 6);
}

// The layout pop-up shows its longest caption whole: its font shrinks a little when the
// caption does not fit the pop-up's width.
void fitPopup(QComboBox* popup)
{
    QStyleOptionComboBox opt;
    opt.initFrom(popup);
    opt.rect = popup->rect();
    const int room =
        popup->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, popup).width() - 4;
    QFont f = popup->font();
    for (int px = f.pixelSize(); px > 10; --px) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        int widest = 0;
        for (int i = 0; i < popup->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(popup->itemText(i)));
        if (widest <= room)
            break;
    }
    popup->setFont(f);
}

QString previewText(float value)
{
    return NumberFormat::format(value, u"-0.00");
}

QString toleranceText(double value)
{
    return NumberFormat::format(value, u"##.0");
}

} // namespace

addstandardwindow::addstandardwindow()
{
    setObjectName(QStringLiteral("addstandardwindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Languages::lang_win_addstandard_title());
    // A movable modal dialog without close, minimise or zoom box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(556, 496);
    UiKit::paintBackground(this);

    stylebox = UiKit::groupBox(this, "stylebox", 21, 14, 515, 231);
    tolbox = UiKit::groupBox(this, "tolbox", 21, 257, 515, 187);

    // Layout and profile.
    StaticText6 = text(stylebox, "StaticText6", 29, 24, 368, 15, Languages::lang_win_addstandard_label_selectchartlayout());
    StaticText6->setToolTip(layoutHelp);
    line(stylebox, "Line1", 29, 39, 229);
    layout = UiKit::popup(stylebox, "layout", 29 - 21, 50 - 14, 307, 21);
    layout->setToolTip(layoutHelp);
    for (const StripLayout& l : StripLayouts::all())
        layout->addItem(l.popupItem);
    fitPopup(layout);
    selectprofile = UiKit::pushButton(stylebox, "selectprofile", 371 - 21, 51 - 14, 152, 20,
                                      Languages::lang_win_addstandard_label_selecticcprofile());
    selectprofile->setToolTip(
        QStringLiteral("Select your CMYK reference profile you would like Quorvanel to verify your proofs against"));
    selectprofile->setAutoDefault(false);

    desclabel = text(stylebox, "desclabel", 29, 94, 145, 15, Languages::lang_win_addstandard_label_quorvaneliso(),
                     Qt::AlignRight);
    description = field(stylebox, "description", 180, 90, 343, 22, Qt::AlignLeft);
    description->setText(Languages::lang_win_addstandard_fieldvalue_iccprofiledescription());
    calclabel = text(stylebox, "calclabel", 29, 124, 210, 15, Languages::lang_win_addstandard_label_calculatedlabvalue());
    profilename = text(stylebox, "profilename", 251, 124, 248, 15, QString());

    cyanlabel = text(stylebox, "cyanlabel", 38, 151, 53, 20, Languages::lang_label_cyan(), Qt::AlignRight);
    magentalabel = text(stylebox, "magentalabel", 29, 183, 62, 20, Languages::lang_label_magenta(), Qt::AlignRight);
    paperlabel = text(stylebox, "paperlabel", 38, 215, 53, 20, Languages::lang_win_addstandard_label_paper(), Qt::AlignRight);
    yellowlabel = text(stylebox, "yellowlabel", 282, 151, 52, 20, Languages::lang_label_yellow(), Qt::AlignRight);
    blacklabel = text(stylebox, "blacklabel", 282, 183, 52, 20, Languages::lang_label_black(), Qt::AlignRight);

    auto value = [this](const char* name, int x, int y) {
        return text(stylebox, name, x, y, 44, 20, QString(), Qt::AlignRight);
    };
    cyanlabelL = value("cyanlabelL", 103, 151);
    cyanlabela = value("cyanlabela", 159, 151);
    cyanlabelb = value("cyanlabelb", 214, 151);
    magentalabell = value("magentalabell", 103, 183);
    magentalabela = value("magentalabela", 159, 183);
    magentalabelb = value("magentalabelb", 214, 183);
    paperl = value("paperl", 103, 215);
    papera = value("papera", 159, 215);
    paperb = value("paperb", 214, 215);
    yellowl = value("yellowl", 344, 151);
    yellowa = value("yellowa", 400, 151);
    yellowb = value("yellowb", 455, 151);
    blackl = value("blackl", 344, 183);
    blacka = value("blacka", 400, 183);
    blackb = value("blackb", 455, 183);

    // Tolerances.
    calclabel1 = text(tolbox, "calclabel1", 29, 272, 210, 15, Languages::lang_win_addstandard_label_setcharttolerances());
    calclabel1->setToolTip(QStringLiteral("The chart tolerances set how close your proof has to be to the standard to pass."));
    line(tolbox, "Line2", 32, 292, 213);
    primarytollabel = text(tolbox, "primarytollabel", 21, 305, 177, 20,
                           Languages::lang_win_addstandard_label_primaryDeltaEtolerance(), Qt::AlignRight);
    primarytol = field(tolbox, "primarytol", 208, 304, 40, 22, Qt::AlignRight);
    pdhlabel = text(tolbox, "pdhlabel", 25, 335, 177, 20, Languages::lang_win_addstandard_label_primaryDeltaHtolerance(),
                    Qt::AlignRight);
    primarydhtol = field(tolbox, "primarydhtol", 208, 333, 40, 22, Qt::AlignRight);
    averagetollabel = text(tolbox, "averagetollabel", 25, 364, 177, 20,
                           Languages::lang_win_addstandard_label_averageDeltaEtolerance(), Qt::AlignRight);
    averagetol = field(tolbox, "averagetol", 208, 362, 40, 22, Qt::AlignRight);
    maxtollabel = text(tolbox, "maxtollabel", 260, 306, 205, 20,
                       Languages::lang_win_addstandard_label_maximumDeltaEtolerance(), Qt::AlignRight);
    maxtol = field(tolbox, "maxtol", 477, 304, 39, 22, Qt::AlignRight);
    papertollabel = text(tolbox, "papertollabel", 260, 335, 205, 20,
                         Languages::lang_win_addstandard_label_paperDeltaEtolerance(), Qt::AlignRight);
    papertol = field(tolbox, "papertol", 477, 333, 39, 22, Qt::AlignRight);
    gblabel = text(tolbox, "gblabel", 260, 364, 205, 20, Languages::lang_win_addstandard_label_greybalanceDeltaHtolerance(),
                   Qt::AlignRight);
    gbdhtol = field(tolbox, "gbdhtol", 477, 362, 39, 22, Qt::AlignRight);
    defaulttollabel = text(tolbox, "defaulttollabel", 283, 410, 210, 15,
                           Languages::lang_win_addstandard_label_usedefaulttolerances());
    const QRect defaultsBox = inBox(tolbox, 491, 407, 25, 20);
    defaulttolerances = UiKit::checkBox(tolbox, "defaulttolerances", defaultsBox.x(), defaultsBox.y(),
                                        defaultsBox.width(), defaultsBox.height());
    defaulttolerances->setChecked(true);

    Cancel = UiKit::pushButton(this, "Cancel", 361, 456, 80, 20, Languages::lang_button_cancel());
    Cancel->setAutoDefault(false);
    Add = UiKit::pushButton(this, "Add", 455, 456, 80, 20, Languages::lang_win_addstandard_button_add());
    Add->setToolTip(QStringLiteral("Confirm new chart standard"));
    Add->setDefault(true);

    for (QLabel* l : findChildren<QLabel*>())
        fitText(l);
    // The profile's name stays clear of a caption that grew in front of it.
    if (const int left = calclabel->geometry().right() + 13; left > profilename->x()) {
        const QRect r = profilename->geometry();
        profilename->setGeometry(left, r.y(), r.right() + 1 - left, r.height());
    }

    // Initial enabling: the description row, the preview captions and the whole tolerance
    // group wait for a profile.
    for (QWidget* w : std::initializer_list<QWidget*>{desclabel, description, calclabel, profilename, cyanlabel,
                                                      magentalabel, paperlabel, yellowlabel, blacklabel, tolbox,
                                                      primarytollabel, primarytol, pdhlabel, primarydhtol,
                                                      averagetollabel, averagetol, maxtollabel, maxtol, papertollabel,
                                                      papertol, gblabel, gbdhtol, defaulttollabel, defaulttolerances})
        w->setEnabled(false);

    connect(layout, &QComboBox::currentIndexChanged, this, [this] { layout_Change(); });
    connect(selectprofile, &QPushButton::clicked, this, [this] { selectprofile_Action(); });
    connect(defaulttolerances, &QCheckBox::toggled, this, [this] { defaulttolerances_Action(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { Cancel_Action(); });
    connect(Add, &QPushButton::clicked, this, [this] { Add_Action(); });
}

addstandardwindow::~addstandardwindow()
{
    SingleInstance<class addstandardwindow>::release(this);
}

QString addstandardwindow::shownPrefix(const QString& tag)
{
    for (const ShownPrefix& p : shownPrefixes)
        if (tag.compare(QString::fromLatin1(p.tag), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(p.prefix);
    return QString();
}

std::array<std::pair<QLineEdit*, QLabel*>, 6> addstandardwindow::toleranceFields() const
{
    return {{{primarytol, primarytollabel},
             {primarydhtol, pdhlabel},
             {averagetol, averagetollabel},
             {maxtol, maxtollabel},
             {papertol, papertollabel},
             {gbdhtol, gblabel}}};
}

void addstandardwindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!opened_) {
        opened_ = true;
        Event_Open();
    }
}

void addstandardwindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    DialogKit::undoMinimise(this, event);
}

void addstandardwindow::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a window manager that draws one anyway does not close it.
    // It ends through Cancel or Add only.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // QDialog's own handling would run reject(), which is Cancel here; a window closed by
    // Add must not cancel.
    event->accept();
    SingleInstance<class addstandardwindow>::release(this);
}

void addstandardwindow::reject()
{
    Cancel_Action();
}

void addstandardwindow::Event_Open()
{
    // Centred over the window it was opened from.
    if (const QWidget* opener = QApplication::activeWindow(); opener && opener != this) {
        const QRect f = opener->frameGeometry();
        move(f.x() + (f.width() - frameGeometry().width()) / 2, f.y() + (f.height() - frameGeometry().height()) / 2);
    }
    for (int row = 0; row < layout->count() && row < static_cast<int>(StripLayouts::all().size()); ++row)
        layout->setItemData(row, StripLayouts::all().at(static_cast<size_t>(row)).tag);
    layout->setCurrentIndex(0);
    // Selecting the row that is already selected raises no change: show its prefix now.
    layout_Change();
    oldchart = ColourManager::currenttarget;
    LabProfile = ChartBuilder::makeLabProfile();
    updateinfo();
}

void addstandardwindow::layout_Change()
{
    UiKit::setText(desclabel, shownPrefix(layout->currentData().toString()));
}

void addstandardwindow::selectprofile_Action()
{
    const QString path =
        Platform::OpenFileDialog(Languages::getlang(Languages::lang_win_addstandard_codetext_selectcmykprofile()), QString());
    if (Platform::ClosedOrQuitting(this))
        return;
    // Only a regular file can hold a profile; a pipe or device would never end.
    iccprof = !path.isEmpty() && QFileInfo(path).isFile() ? CMProfileMBS::OpenFile(path) : nullptr;
    if (!iccprof)
        return;
    std::unique_ptr<CMTransformMBS> made;
    if (LabProfile)
        made = ChartBuilder::makeTransform(*iccprof, *LabProfile);
    // A profile that is no CMYK profile, or one Little CMS cannot convert from, leaves the
    // earlier profile's transform, texts and preview in force.
    if (!made) {
        Platform::MsgBox(Languages::getlang(Languages::lang_win_addstandard_label_cmykiccprofil()));
        return;
    }
    const QString name = iccprof->Name();
    UiKit::setText(profilename, name);
    fitText(profilename);
    transform = std::move(made);
    description->setText(name);
    updateinfo();
}

void addstandardwindow::updateinfo()
{
    const bool defaults = defaulttolerances->isChecked();
    if (defaults) {
        const ChartBuilder::Tolerances standard;
        paperde = static_cast<float>(standard.paper);
        primaryde = static_cast<float>(standard.primary);
        maxde = static_cast<float>(standard.maximum);
        avede = static_cast<float>(standard.average);
        primarydh = standard.primaryDH;
        gbdh = standard.greyDH;
    }
    for (const auto& [f, label] : toleranceFields())
        f->setEnabled(!defaults);
    papertol->setText(toleranceText(paperde));
    primarytol->setText(toleranceText(primaryde));
    maxtol->setText(toleranceText(maxde));
    averagetol->setText(toleranceText(avede));
    primarydhtol->setText(toleranceText(primarydh));
    gbdhtol->setText(toleranceText(gbdh));

    if (!transform)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{tolbox, calclabel, profilename, cyanlabel, magentalabel, yellowlabel,
                                                      blacklabel, paperlabel, defaulttollabel, defaulttolerances,
                                                      primarytollabel, papertollabel, averagetollabel, maxtollabel,
                                                      pdhlabel, gblabel, desclabel, description})
        w->setEnabled(true);

    struct PreviewRow {
        int32_t c, m, y, k;
        QLabel *L, *a, *b;
    };
    const PreviewRow rows[] = {
        {100, 0, 0, 0, cyanlabelL, cyanlabela, cyanlabelb},
        {0, 100, 0, 0, magentalabell, magentalabela, magentalabelb},
        {0, 0, 100, 0, yellowl, yellowa, yellowb},
        {0, 0, 0, 100, blackl, blacka, blackb},
        {0, 0, 0, 0, paperl, papera, paperb},
    };
    for (const PreviewRow& r : rows) {
        const Labvalue lab = ColourManager::calculatelabfromcmyk(r.c, r.m, r.y, r.k, *transform);
        r.L->setText(previewText(lab.L));
        r.a->setText(previewText(lab.a));
        r.b->setText(previewText(lab.b));
    }
}

void addstandardwindow::defaulttolerances_Action()
{
    updateinfo();
}

void addstandardwindow::Add_Action()
{
    if (adding_)
        return;
    if (!transform) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_selecticcprofile()));
        return;
    }
    const StripLayout* chosen = StripLayouts::find(layout->currentData().toString());
    if (!chosen)
        return;   // every row carries a layout's tag

    // A tolerance of 0 would fail every proof and an infinite one pass every proof: each
    // field must hold a finite number above 0 before anything is written.
    std::array<double, 6> values{};
    const auto fields = toleranceFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::optional<double> v = toleranceValue(fields[i].first->text());
        if (!v) {
            Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_tolerancenotvalid(), fields[i].second->text()));
            if (fields[i].first->isEnabled())
                fields[i].first->setFocus();
            return;
        }
        values[i] = *v;
    }
    ChartBuilder::Tolerances tolerances;
    tolerances.primary = values[0];
    tolerances.primaryDH = values[1];
    tolerances.average = values[2];
    tolerances.maximum = values[3];
    tolerances.paper = values[4];
    tolerances.greyDH = values[5];

    const QString name = ChartBuilder::chartName(*chosen, description->text());
    if (!ChartBuilder::nameFits(name)) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_chartnametoolong()));
        return;
    }
    const QString target = App::chartsFolder() + QLatin1Char('/') + ChartBuilder::chartFileName(name);
    if (SafeFile::existsAsItem(target)) {
        const int answer = Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_unablegeneratechart())
                                                + QLatin1Char('\r') + name,
                                            Platform::MsgOKCancel, Languages::getlang(Languages::lang_msgbox_overwritechart()));
        if (answer != Platform::MsgOK || Platform::ClosedOrQuitting(this))
            return;
    }

    // The old file stays whole until the new one is complete; a failure leaves it, the chart
    // list and the current chart as they were, and the window open for another try.
    adding_ = true;
    const ChartBuilder::Result result =
        ChartBuilder::build(*chosen, description->text(), tolerances, *transform, App::chartsFolder());
    adding_ = false;
    // A close or a quit during the build ends the adding here: a chart written meanwhile is
    // complete and is listed by the next rebuild of the chart list.
    if (Platform::ClosedOrQuitting(this))
        return;
    if (!result.ok()) {
        QString text = Languages::getlang(result.status == ChartBuilder::Status::NameTooLong
                                              ? Languages::lang_msgbox_chartnametoolong()
                                              : Languages::lang_msgbox_unablegeneratechart());
        // A file that could not be written says why, as the system gave it.
        if (result.status == ChartBuilder::Status::WriteFailed)
            text += QLatin1Char('\r') + SaveFailures::detail(result.detail, App::chartsFolder());
        Platform::MsgBox(text);
        return;
    }
    // Named current before the rebuild, which loads the current chart again.
    ColourManager::currenttarget = result.fileName;
    App::buildtargetlist();
    if (!Platform::ClosedOrQuitting(this))
        close();
}

void addstandardwindow::Cancel_Action()
{
    ColourManager::currenttarget = oldchart;
    close();
}

class addstandardwindow* addstandardwindow()
{
    return SingleInstance<class addstandardwindow>::obtain([] { return new class addstandardwindow(); });
}
