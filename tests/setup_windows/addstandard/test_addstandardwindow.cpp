// The add-standard window offscreen: its opening state, the profile choice and preview, and
// every way Add can end, against a temporary user folder.
#include "shell_fixture.h"

#include "app_shell/app.h"
#include "app_shell/chartreader.h"
#include "app_shell/numberformat.h"
#include "app_shell/windows.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/lcms_kit.h"
#include "platform/platform.h"
#include "setup_windows/addstandardwindow.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/install.h"
#include "support/tmpfs_mount.h"
#include "support/tolerance_notations.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace {

// Answers every conversion like a real transform would, but fails from call failAt on.
class FailingTransform : public CMTransformMBS {
public:
    // failAt is the number of calls that succeed: calls_ is compared before it is incremented, so
    // with failAt 20 the first twenty calls (calls_ 0 to 19) return true and the twenty-first and
    // every later call return false.
    explicit FailingTransform(int failAt) : failAt_(failAt) {}
    bool TransformMem(const void*, void* output, unsigned int) override
    {
        // Every call writes the same three 16-bit values into output, whether it succeeds or not,
        // so the caller always gets a filled buffer and can only tell a failure from the return
        // value; output must hold at least three uint16_t.
        const uint16_t lab[3] = {50000, 32896, 32896};
        std::memcpy(output, lab, sizeof lab);
        return calls_++ < failAt_;
    }

private:
    // How many calls may succeed; calls_ counts every call made so far, successful or not.
    int failAt_;
    int calls_ = 0;
};

// Takes ownership of the lcms handle and closes it once the save succeeds; QFile::encodeName gives
// the path in the local 8-bit file-system encoding that cmsSaveProfileToFile expects.
void saveProfile(cmsHPROFILE h, const QString& path)
{
    ASSERT_TRUE(h);
    ASSERT_TRUE(cmsSaveProfileToFile(h, QFile::encodeName(path).constData()));
    cmsCloseProfile(h);
}

// Each test gets a fresh ShellEnvironment with its own chart folder, fake message boxes and a fake
// open-file dialog, plus four profile files: a usable CMYK one, sRGB, a CMYK header without
// tables, and bytes that are no profile.
class AddStandardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C locale makes '.' the decimal separator, so the default tolerances read "3.0",
        // "2.5" and so on; tests that need another locale set it themselves.
        QLocale::setDefault(QLocale::c());
        QDir().mkpath(shell.chartsFolder());
        // Every box the window shows is recorded, so tests can check how many appeared and their
        // text, title and flags; the returned answer lets a test accept or cancel the overwrite
        // question.
        Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
            boxes.push_back(call);
            return answer;
        };
        // Stands in for the file dialog: it records each caption and returns chosenFile at once,
        // so choose() completes the whole selection inside one click; an empty chosenFile acts as
        // a cancelled dialog.
        Platform::openFileDialogHandler = [this](const QString& caption, const QString& filter) {
            dialogCaptions << caption;
            // The window is expected to open the profile dialog with no filter, on every call.
            EXPECT_TRUE(filter.isEmpty());
            return chosenFile;
        };

        folder = shell.env.root() + QStringLiteral("/profiles");
        QDir().mkpath(folder);
        // A CMYK profile from the system is used when there is one; otherwise a synthetic one is
        // written into the temporary folder, so the tests run on machines without one.
        cmykPath = TestSupport::systemCmykProfilePath();
        if (cmykPath.isEmpty()) {
            cmykPath = folder + QStringLiteral("/cmyk.icc");
            shell.writeFile(cmykPath, TestSupport::syntheticCmykProfile());
        }
        rgbPath = folder + QStringLiteral("/srgb.icc");
        // A valid profile in the wrong colour space: choosing it must bring up the "Please select
        // a CMYK ICC profile" box.
        saveProfile(cmsCreate_sRGBProfile(), rgbPath);
        // A CMYK profile with a header and no tables: it opens, but no transform can use it.
        brokenPath = folder + QStringLiteral("/hollow-cmyk.icc");
        cmsHPROFILE hollow = cmsCreateProfilePlaceholder(nullptr);
        // Output class, CMYK data and Lab PCS make the header look like a usable CMYK profile, so
        // the refusal can only come when a transform is built from it.
        cmsSetDeviceClass(hollow, cmsSigOutputClass);
        cmsSetColorSpace(hollow, cmsSigCmykData);
        cmsSetPCS(hollow, cmsSigLabData);
        saveProfile(hollow, brokenPath);
        garbagePath = folder + QStringLiteral("/garbage.icc");
        // 4096 bytes that are not an ICC profile; choosing them must change nothing and show no
        // box.
        shell.writeFile(garbagePath, QByteArray(4096, 'x'));

        // A known current chart before each window opens: tests check that it survives every
        // refused Add and Cancel, and the window keeps it as oldchart.
        ColourManager::currenttarget = QStringLiteral("Before.vqk");
    }

    void TearDown() override
    {
        // Closing lets the window schedule its own deletion; sending DeferredDelete events then
        // runs that deleteLater, so no window outlives the test.
        if (window)
            window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Reset so that a later test cannot reach this fixture's captured chosenFile and captions.
        Platform::openFileDialogHandler = nullptr;
        QLocale::setDefault(QLocale::c());
    }

    // A fresh window, opened as the preferences window opens it.
    class addstandardwindow* open()
    {
        // The name addstandardwindow is also a function that returns the current window, hence the
        // class keyword on the type. An earlier window is closed and deleted first so the show
        // call builds a new one instead of raising the old one.
        if (QPointer<class addstandardwindow> old = addstandardwindow()) {
            old->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        installSetupWindowsSubsystem();
        Windows::showAddstandardwindow();
        // A QPointer, so it turns null once the window is deleted, which closed() relies on.
        window = addstandardwindow();
        return window;
    }

    // Sets what the fake dialog will return, then clicks the select button; the whole selection,
    // including any message box, has happened when click() returns.
    void choose(const QString& path)
    {
        chosenFile = path;
        window->selectprofile->click();
    }

    // Fifteen labels: L, a and b for cyan, magenta, yellow, black and paper in that order, the
    // same order as the inks in ACmykProfileFillsTheDescriptionAndThePreview.
    QList<QLabel*> preview() const
    {
        return {window->cyanlabelL, window->cyanlabela, window->cyanlabelb, window->magentalabell,
                window->magentalabela, window->magentalabelb, window->yellowl, window->yellowa,
                window->yellowb, window->blackl, window->blacka, window->blackb,
                window->paperl, window->papera, window->paperb};
    }
    QStringList previewTexts() const
    {
        QStringList out;
        for (QLabel* l : preview())
            out << l->text();
        return out;
    }
    QList<QLineEdit*> tolerances() const
    {
        return {window->papertol, window->primarytol, window->maxtol, window->averagetol, window->primarydhtol,
                window->gbdhtol};
    }
    // Hidden and system entries are listed too, so a stray temporary file left by a failed write
    // would show; the list is sorted by name.
    QStringList chartFiles() const
    {
        return QDir(shell.chartsFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    QString chartPath(const QString& file) const { return shell.chartsFolder() + QLatin1Char('/') + file; }

    // Deletion after close is deferred, so pending deletes are run before asking whether the
    // QPointer has gone null.
    bool closed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    ShellTest::ShellEnvironment shell;
    QPointer<class addstandardwindow> window;
    std::vector<Platform::MessageBoxCall> boxes;
    // The overwrite question is accepted unless a test sets MsgCancel.
    int answer = Platform::MsgOK;
    QString chosenFile;
    QStringList dialogCaptions;
    QString folder, cmykPath, rgbPath, brokenPath, garbagePath;
};

TEST_F(AddStandardTest, OpensInItsInitialState)
{
    open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Standards"));
    // The window opens at a fixed size of 556 by 496.
    EXPECT_EQ(window->size(), QSize(556, 496));
    // No close button in the title bar: Cancel and Escape are the ways out.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(window->isModal());

    struct Field {
        QLineEdit* field;
        const char* text;
    };
    // Defaults as text in the C locale, each field disabled while "default tolerances" is ticked.
    for (const Field& f : {Field{window->papertol, "3.0"}, Field{window->primarytol, "5.0"}, Field{window->maxtol, "6.0"},
                           Field{window->averagetol, "3.0"}, Field{window->primarydhtol, "2.5"},
                           Field{window->gbdhtol, "1.5"}}) {
        SCOPED_TRACE(f.field->objectName().toStdString());
        EXPECT_EQ(f.field->text(), QString::fromLatin1(f.text));
        EXPECT_FALSE(f.field->isEnabled());
    }
    EXPECT_FALSE(window->tolbox->isEnabled());
    EXPECT_TRUE(window->defaulttolerances->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{window->description, window->desclabel, window->calclabel,
                                                      window->profilename, window->cyanlabel, window->paperlabel})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(window->stylebox->isEnabled());
    // No profile yet, so all fifteen preview labels are empty.
    EXPECT_EQ(previewTexts(), QStringList(15, QString()));
    EXPECT_EQ(window->description->text(), QStringLiteral("ICC Profile Description"));
    EXPECT_EQ(window->desclabel->text(), QStringLiteral("Quorvanel ISO - "));
    EXPECT_EQ(window->layout->currentIndex(), 0);
    EXPECT_TRUE(window->Add->isDefault());
    // oldchart holds the currenttarget from when the window opened; Cancel puts it back.
    EXPECT_EQ(window->oldchart, QStringLiteral("Before.vqk"));
    EXPECT_EQ(window->Add->toolTip(), QStringLiteral("Confirm new chart standard"));
    EXPECT_TRUE(window->layout->toolTip().startsWith(QStringLiteral("Choose the Quorvanel layout")));
}

TEST_F(AddStandardTest, EachLayoutRowShowsItsPrefix)
{
    open();
    struct Row {
        const char* caption;
        const char* tag;
        const char* prefix;
    };
    const Row rows[] = {
        {"Quorvanel ISO 12647-7", "Quorvanel", "Quorvanel ISO - "},
        {"Quorvanel ISO V3 12647-7", "Quorvanel ISO V3", "Quorvanel ISO V3 - "},
        {"Quorvanel (old version)", "QuorvanelOld", "Quorvanel (Old)- "},
        {"FOGRA MediaWedge 2.0a", "FOGRA", "FMW2.0a - "},
        {"FOGRA Mediawedge 3.0a", "FOGRA3", "FMW3.0a - "},
        {"IDEAlliance ISO 12647-7 Digital Control Strip", "IDEA", "IDEA- "},
        {"AGFA Control Strip", "AGFA Fogra Cert", "Agfa Fogra Cert - "},
    };
    // Seven rows; index 3 is the FOGRA row later used by
    // AddWritesTheChartMakesItCurrentAndLoadsIt.
    ASSERT_EQ(window->layout->count(), 7);
    // Backwards, so that every row is a change, row 0 included.
    for (int i = 6; i >= 0; --i) {
        SCOPED_TRACE(i);
        window->layout->setCurrentIndex(i);
        // Each row has a caption, a tag kept as item data, and a prefix shown in front of the
        // description.
        EXPECT_EQ(window->layout->currentText(), QString::fromLatin1(rows[i].caption));
        EXPECT_EQ(window->layout->currentData().toString(), QString::fromLatin1(rows[i].tag));
        EXPECT_EQ(window->desclabel->text(), QString::fromLatin1(rows[i].prefix));
    }
    // The lookup ignores case: "agfa fogra cert" finds the "AGFA Fogra Cert" row, while a tag that
    // is not in the list, such as "FOGRA2", gives an empty prefix.
    EXPECT_EQ(addstandardwindow::shownPrefix(QStringLiteral("agfa fogra cert")), QStringLiteral("Agfa Fogra Cert - "));
    EXPECT_TRUE(addstandardwindow::shownPrefix(QStringLiteral("FOGRA2")).isEmpty());
}

TEST_F(AddStandardTest, ACmykProfileFillsTheDescriptionAndThePreview)
{
    open();
    // Text typed before a profile is chosen is replaced by the profile's name.
    window->description->setText(QStringLiteral("typed by the user"));
    choose(cmykPath);
    EXPECT_EQ(dialogCaptions, QStringList{QStringLiteral("Please select your CMYK reference profile")});
    EXPECT_TRUE(boxes.empty());

    // The same profile is opened again here and given its own transform, so the expected values
    // come from the public calculation and not from the window's state.
    const std::unique_ptr<CMProfileMBS> profile = CMProfileMBS::OpenFile(cmykPath);
    ASSERT_TRUE(profile);
    const std::unique_ptr<CMTransformMBS> reference = ChartBuilder::makeTransform(*profile);
    ASSERT_TRUE(reference);
    EXPECT_FALSE(profile->Name().isEmpty());
    EXPECT_EQ(window->description->text(), profile->Name());
    EXPECT_EQ(window->profilename->text(), profile->Name());

    // Cyan, magenta, yellow, black, paper: what calculatelabfromcmyk gives, "-0.00".
    const int inks[5][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {0, 0, 0, 100}, {0, 0, 0, 0}};
    QStringList expected;
    for (const auto& c : inks) {
        // Each ink is converted and L, a and b are formatted with the pattern "-0.00", giving
        // fifteen strings in the preview's order.
        const Labvalue lab = ColourManager::calculatelabfromcmyk(c[0], c[1], c[2], c[3], *reference);
        for (float v : {lab.L, lab.a, lab.b})
            expected << NumberFormat::format(v, u"-0.00");
    }
    EXPECT_EQ(previewTexts(), expected);
    // Every label must read as an optional minus, digits, a point and exactly two decimals.
    const QRegularExpression shape(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    for (const QString& t : previewTexts())
        EXPECT_TRUE(shape.match(t).hasMatch()) << t.toStdString();
    EXPECT_TRUE(previewTexts().at(1).startsWith(QLatin1Char('-')));   // cyan's a* is negative

    // The group is enabled; the fields stay disabled while the default box is ticked.
    EXPECT_TRUE(window->tolbox->isEnabled());
    EXPECT_TRUE(window->description->isEnabled());
    EXPECT_TRUE(window->defaulttolerances->isEnabled());
    for (QLineEdit* f : tolerances())
        EXPECT_FALSE(f->isEnabled());

    // Cleared: editable with the defaults; typed values are replaced when it is ticked again.
    window->defaulttolerances->setChecked(false);
    for (QLineEdit* f : tolerances())
        EXPECT_TRUE(f->isEnabled());
    window->papertol->setText(QStringLiteral("9.9"));
    window->defaulttolerances->setChecked(true);
    EXPECT_EQ(window->papertol->text(), QStringLiteral("3.0"));
    EXPECT_FALSE(window->papertol->isEnabled());
}

// Nothing chosen, an unreadable file, an RGB profile, a CMYK profile no transform can use:
// the earlier profile's transform, texts and preview stay.
TEST_F(AddStandardTest, AProfileThatCannotServeChangesNothing)
{
    // A usable profile is loaded first, so each case below has a transform, texts and a preview
    // that must not change.
    open();
    choose(cmykPath);
    // Compared by address: an unchanged pointer shows no new transform replaced the old one.
    const CMTransformMBS* before = window->transform.get();
    ASSERT_TRUE(before);
    window->description->setText(QStringLiteral("Mine"));
    const QStringList shown = previewTexts();
    const QString name = window->profilename->text();

    struct Case {
        const char* what;
        QString path;
        bool message;
    };
    // A cancelled dialog, a file that is no profile and a folder are passed over silently; a
    // profile that opens but is not usable CMYK shows a box.
    const Case cases[] = {
        {"dialog cancelled", QString(), false},
        {"not a profile", garbagePath, false},
        {"a folder", folder, false},
        {"RGB profile", rgbPath, true},
        {"CMYK profile without tables", brokenPath, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        choose(c.path);
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("Please select a CMYK ICC profile"));
            EXPECT_EQ(boxes[0].flags, Platform::MsgOKOnly);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The transform is unchanged, and so are the user's description, the profile name and the
        // preview.
        EXPECT_EQ(window->transform.get(), before);
        EXPECT_EQ(window->description->text(), QStringLiteral("Mine"));
        EXPECT_EQ(window->profilename->text(), name);
        EXPECT_EQ(previewTexts(), shown);
    }
}

// With no usable profile ever chosen the window keeps every opening value: no transform, tolerance
// group disabled, preview empty.
TEST_F(AddStandardTest, AnRgbProfileFirstLeavesTheWindowAsOpened)
{
    open();
    choose(rgbPath);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(window->transform);
    EXPECT_FALSE(window->tolbox->isEnabled());
    EXPECT_EQ(previewTexts(), QStringList(15, QString()));
    EXPECT_EQ(window->description->text(), QStringLiteral("ICC Profile Description"));
}

TEST_F(AddStandardTest, AddWithoutAProfileAsksForOne)
{
    open();
    // Add with no profile chosen asks for one and writes nothing; the window stays open.
    window->Add->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Please select an ICC profile"));
    EXPECT_TRUE(chartFiles().isEmpty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
}

TEST_F(AddStandardTest, AddWritesTheChartMakesItCurrentAndLoadsIt)
{
    // Two charts already in the folder, so the new file sorts between them and is neither first
    // nor last.
    shell.addUserChart(QStringLiteral("Before.vqk"), QStringLiteral("Quorvanel ISO - Before"));
    shell.addUserChart(QStringLiteral("Zebra.vqk"), QStringLiteral("Quorvanel ISO - Zebra"));
    open();
    choose(cmykPath);
    // Row 3 is FOGRA, with the prefix "FMW2.0a - ".
    window->layout->setCurrentIndex(3);   // FOGRA
    window->description->setText(QStringLiteral("ISO Coated v2"));
    window->defaulttolerances->setChecked(false);
    window->papertol->setText(QStringLiteral("2.5"));
    // A leading space is accepted: " 3.5" is written as 3.5.
    window->averagetol->setText(QStringLiteral(" 3.5"));
    // A whole number is accepted: "7" is written as 7.0.
    window->maxtol->setText(QStringLiteral("7"));
    window->primarytol->setText(QStringLiteral("4.5"));
    window->primarydhtol->setText(QStringLiteral("2.25"));
    window->gbdhtol->setText(QStringLiteral("1.75"));

    QTest::keyClick(window->description, Qt::Key_Return);   // Add is the default button

    EXPECT_TRUE(boxes.empty());
    // The chart name "FMW2.0a - ISO Coated v2" becomes a file name with '.' in the name turned
    // into '_' and ".vqk" added.
    const QString file = QStringLiteral("FMW2_0a - ISO Coated v2.vqk");
    EXPECT_EQ(chartFiles(), (QStringList{QStringLiteral("Before.vqk"), file, QStringLiteral("Zebra.vqk")}));
    EXPECT_TRUE(closed());

    // Current, listed and loaded, although it is not the last chart of the folder.
    EXPECT_EQ(ColourManager::currenttarget, file);
    // The folder now holds three charts, and the new one is second in the sorted list, at index 1.
    EXPECT_EQ(ColourManager::knowncharts, 3);
    EXPECT_EQ(ColourManager::chartnames.at(1), QStringLiteral("FMW2.0a - ISO Coated v2"));
    EXPECT_EQ(ColourManager::targetfilename, file);
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("FMW2.0a - ISO Coated v2"));
    // The loaded chart has the FOGRA layout's 46 patches.
    EXPECT_EQ(ColourManager::numpatchesintarget, 46);

    QFile f(chartPath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read back and parsed, so the values typed are checked as stored on disk.
    const std::optional<ChartReader::ChartData> chart = ChartReader::parse(f.readAll());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->paperTolerance, 2.5f);
    EXPECT_EQ(chart->averageTolerance, 3.5f);
    EXPECT_EQ(chart->maximumTolerance, 7.0f);
    EXPECT_EQ(chart->primaryTolerance, 4.5f);
    // The two ∆H tolerances are optional fields of a chart; here they must be present with the
    // typed values.
    EXPECT_EQ(chart->primaryDHTolerance, std::optional<float>(2.25f));
    EXPECT_EQ(chart->greyDHTolerance, std::optional<float>(1.75f));
    // The solid cyan patch carries the value the preview showed.
    EXPECT_NE(chart->patches.at(0).L, 0.0);
}

TEST_F(AddStandardTest, TolerancesFollowTheUsersDecimalComma)
{
    // Italian uses ',' as its decimal separator, so the defaults are shown as "2,5" and must be
    // read back in that locale when Add is clicked.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    open();
    choose(cmykPath);
    EXPECT_EQ(window->primarydhtol->text(), QStringLiteral("2,5"));
    window->Add->click();   // the defaults as shown
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(closed());
    // Loading the new current chart puts its tolerances into ColourManager, where the values
    // written can be checked.
    ASSERT_TRUE(App::loadchart(ColourManager::currenttarget));
    EXPECT_EQ(ColourManager::chartprimarytolerance, 5.0f);
    EXPECT_EQ(ColourManager::chartmaximumprimaryDHTolerance, 2.5f);
    EXPECT_EQ(ColourManager::chartaveragegreybalanceDHTolerance, 1.5f);
}

TEST_F(AddStandardTest, RefusedToleranceTextsWriteNothing)
{
    open();
    choose(cmykPath);
    // The fields are unlocked once here; each case then resets them all to their defaults by
    // ticking and clearing the box.
    window->defaulttolerances->setChecked(false);
    struct Case {
        QLineEdit* field;
        const char* text;
        QString label;
    };
    // Text that is no number, zero, negative, infinite, NaN, empty, beyond the float range (1e39
    // is above the largest float, about 3.4e38), and a comma decimal while the C locale is in
    // force are all refused.
    const Case cases[] = {
        {window->papertol, "abc", QStringLiteral("Paper ∆E Tolerance")},
        {window->averagetol, "0", QStringLiteral("Average ∆E Tolerance")},
        {window->maxtol, "-1", QStringLiteral("Maximum ∆E Tolerance")},
        {window->primarytol, "inf", QStringLiteral("Primary ∆E Tolerance")},
        {window->primarydhtol, "nan", QStringLiteral("Primary ∆H Tolerance")},
        {window->gbdhtol, "", QStringLiteral("Grey Balance ∆H tTolerance")},
        {window->papertol, "1e39", QStringLiteral("Paper ∆E Tolerance")},
        {window->maxtol, "6,0", QStringLiteral("Maximum ∆E Tolerance")},   // not the C locale's notation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        window->defaulttolerances->setChecked(true);   // every field back to its default
        window->defaulttolerances->setChecked(false);
        c.field->setText(QString::fromLatin1(c.text));
        window->Add->click();
        ASSERT_EQ(boxes.size(), 1u);
        // The box names the label of the refused field.
        EXPECT_EQ(boxes[0].text, QStringLiteral("The value of \"%1\" is not valid. Please enter a number greater than 0.")
                                     .arg(c.label));
        EXPECT_TRUE(chartFiles().isEmpty());
        EXPECT_FALSE(closed());
        EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
    }
}

// The tolerance rule of the preferences window, here: a group separator is refused under
// the locale of every interface language, a decimal in the locale's own notation is written
// into the chart as typed.
TEST_F(AddStandardTest, ToleranceTextsInTheUsersLocale)
{
    // Counts the charts written, so that after every notation the folder must hold exactly that
    // many files.
    int written = 0;
    for (const TestSupport::ToleranceNotation& n : TestSupport::toleranceNotations()) {
        SCOPED_TRACE(std::string(n.locale) + " " + n.text.toStdString());
        QLocale::setDefault(QLocale(QString::fromLatin1(n.locale)));
        // Reset each round, since an accepted notation makes its new chart current.
        ColourManager::currenttarget = QStringLiteral("Before.vqk");
        open();
        choose(cmykPath);
        // A different description each round (T0, T1, …) gives each accepted chart its own file,
        // so no round meets the overwrite question.
        window->description->setText(QStringLiteral("T%1").arg(written));
        window->defaulttolerances->setChecked(false);
        window->maxtol->setText(n.text);
        boxes.clear();
        window->Add->click();
        // A notation with a value must be accepted and stored as that value; one without a value
        // must be refused with the window left open.
        if (n.value) {
            EXPECT_TRUE(boxes.empty());
            ASSERT_TRUE(closed());
            ++written;
            ASSERT_TRUE(App::loadchart(ColourManager::currenttarget));
            EXPECT_EQ(ColourManager::chartmaximumtolerance, static_cast<float>(*n.value));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("The value of \"Maximum ∆E Tolerance\" is not valid. Please enter a number greater than 0."));
            EXPECT_FALSE(closed());
            EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
        }
        EXPECT_EQ(chartFiles().size(), written);
    }
}

TEST_F(AddStandardTest, AnExistingChartIsReplacedOnlyOnOk)
{
    open();
    choose(cmykPath);
    // "A.B" gives the file name "Quorvanel ISO - A_B.vqk", which already exists with other
    // contents.
    window->description->setText(QStringLiteral("A.B"));
    const QString file = QStringLiteral("Quorvanel ISO - A_B.vqk");
    const QByteArray old = ShellTest::chartBytes(QStringLiteral("Quorvanel ISO - A,B"));
    shell.writeFile(chartPath(file), old);

    // Cancelling the overwrite question leaves the old file, the window and the current chart
    // untouched.
    answer = Platform::MsgCancel;
    window->Add->click();
    ASSERT_EQ(boxes.size(), 1u);
    // The question is shown with the chart name, which keeps its '.'.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Unable to generate chart standard file\rQuorvanel ISO - A.B"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Overwrite Chart?"));
    EXPECT_EQ(boxes[0].flags, Platform::MsgOKCancel);
    EXPECT_EQ(TestSupport::readFile(chartPath(file)), old);
    EXPECT_FALSE(closed());
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));

    boxes.clear();
    answer = Platform::MsgOK;
    window->Add->click();
    // On OK the question is the only box: the file is replaced, the window closes and the new
    // chart is current.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(closed());
    EXPECT_EQ(chartFiles(), QStringList{file});
    EXPECT_EQ(ColourManager::currenttarget, file);
    EXPECT_EQ(ColourManager::targetname, QStringLiteral("Quorvanel ISO - A.B"));
}

TEST_F(AddStandardTest, AReadOnlyChartFolderKeepsTheOldFileAndTheWindow)
{
    open();
    choose(cmykPath);
    window->description->setText(QStringLiteral("Kept"));
    const QString file = QStringLiteral("Quorvanel ISO - Kept.vqk");
    const QByteArray old = ShellTest::chartBytes(QStringLiteral("Quorvanel ISO - Kept"));
    shell.writeFile(chartPath(file), old);
    ::chmod(QFile::encodeName(shell.chartsFolder()).constData(), 0555);
    {
        // Permission bits do not stop the superuser, so the click runs as an ordinary user; the
        // scope ends that before the folder is given back its write permission.
        TestSupport::AsOrdinaryUser user(shell.env.root());
        if (!user.active()) {
            ::chmod(QFile::encodeName(shell.chartsFolder()).constData(), 0755);
            GTEST_SKIP() << "cannot act as an ordinary user";
        }
        window->Add->click();
    }
    ::chmod(QFile::encodeName(shell.chartsFolder()).constData(), 0755);

    ASSERT_EQ(boxes.size(), 2u);   // the overwrite question, then the failure and its reason
    // The failure box reads the window's text, '\r', the file name, ": " and the system's text for
    // EACCES.
    EXPECT_EQ(boxes[1].text, QStringLiteral("Unable to generate chart standard file\r") + file + QStringLiteral(": ")
                                 + qt_error_string(EACCES));
    EXPECT_EQ(TestSupport::readFile(chartPath(file)), old);
    EXPECT_EQ(chartFiles(), QStringList{file});
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
    EXPECT_FALSE(closed());
}

// A chart the system will not write: the window's text, then the file and the system's
// reason; nothing is written and the window stays open for another try.
TEST_F(AddStandardTest, AFailedWriteNamesTheSystemsReason)
{
    enum class Fault { FullDisk, ReadOnlyDisk, PathTooLong };
    const struct {
        const char* name;
        Fault fault;
        int code;
    } rows[] = {
        {"full disk", Fault::FullDisk, ENOSPC},
        {"read-only disk", Fault::ReadOnlyDisk, EROFS},
        // A chart name that fits its folder's limit, in a folder so deep that the whole path
        // is longer than the system takes.
        {"path too long", Fault::PathTooLong, ENAMETOOLONG},
    };
    // One window and one profile for all rows; each row shows the window stays usable after a
    // failure.
    open();
    choose(cmykPath);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        boxes.clear();
        // Only the disk faults use a mount; the optional's lifetime ends with each iteration.
        std::optional<TestSupport::TmpfsMount> disk;
        QString charts = shell.chartsFolder();
        QString description = QStringLiteral("Reason");
        // Saved so the data home can be restored right after the click.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        if (row.fault == Fault::PathTooLong) {
            QString deep = shell.env.root();
            // Adds segments of '/' plus 200 'd's until the path has at least 3800 characters; each
            // folder name stays short enough to be created.
            while (deep.size() < 3800)
                deep += QLatin1Char('/') + QString(200, QLatin1Char('d'));
            charts = deep + QStringLiteral("/Quorvanel/Charts");
            ASSERT_TRUE(QDir().mkpath(charts));
            // Pointing the data home at the deep folder makes the window write into charts below
            // it.
            qputenv("XDG_DATA_HOME", QFile::encodeName(deep));
            // 235 characters give a 255-byte file name (16 + 235 + 4), which nameFits accepts, so
            // the refusal comes from the system, not from the window's own length check.
            description = QString(235, QLatin1Char('x'));
        } else {
            disk.emplace(charts, 64);
            if (!disk->mounted()) {
                // A mount that fails skips only its row, so the other rows still run.
                std::printf("[  SKIPPED ] %s: %s\n", row.name, qPrintable(disk->skipReason()));
                continue;
            }
            ASSERT_TRUE(row.fault == Fault::FullDisk ? disk->fill() : disk->makeReadOnly());
        }
        window->description->setText(description);
        const QString file = QStringLiteral("Quorvanel ISO - ") + description + QStringLiteral(".vqk");
        ASSERT_TRUE(ChartBuilder::nameFits(QStringLiteral("Quorvanel ISO - ") + description));
        window->Add->click();
        // Restored before any assertion can end the row early.
        qputenv("XDG_DATA_HOME", dataHome);

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Unable to generate chart standard file\r") + file + QStringLiteral(": ")
                                     + qt_error_string(row.code));
        QStringList written = QDir(charts).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // The .filler entry is left out, so the check counts only files the click might have
        // written.
        written.removeAll(QStringLiteral(".filler"));
        EXPECT_TRUE(written.isEmpty()) << qPrintable(written.join(QLatin1Char(' ')));
        EXPECT_FALSE(closed());
        EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
    }
}

TEST_F(AddStandardTest, ATransformThatFailsAPatchWritesNothing)
{
    open();
    choose(cmykPath);
    // Replaced after a good profile is chosen: twenty conversions succeed and then one fails, in
    // the middle of building the chart.
    window->transform = std::make_unique<FailingTransform>(20);
    window->Add->click();
    ASSERT_EQ(boxes.size(), 1u);
    // A failed conversion gives the bare text, with no file name or system reason.
    EXPECT_EQ(boxes[0].text, QStringLiteral("Unable to generate chart standard file"));
    EXPECT_TRUE(chartFiles().isEmpty());
    EXPECT_FALSE(closed());
    EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
}

TEST_F(AddStandardTest, ANameTooLongForAFileIsRefusedFirst)
{
    open();
    choose(cmykPath);
    // The prefix "Quorvanel ISO - " is 16 bytes and ".vqk" 4: a description of 235 bytes
    // makes a 255-byte file name, one more byte is too long. "é" counts two bytes.
    EXPECT_TRUE(ChartBuilder::nameFits(QStringLiteral("Quorvanel ISO - ") + QString(235, QLatin1Char('x'))));
    // 236 'x' make a 256-byte file name; 118 "é" take 236 bytes in UTF-8 and also make 256. Both
    // are refused before anything is written.
    for (const QString& description : {QString(236, QLatin1Char('x')), QString(118, QChar(0xE9))}) {
        SCOPED_TRACE(description.size());
        boxes.clear();
        window->description->setText(description);
        window->Add->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("The chart name is too long. Please shorten the description."));
        EXPECT_TRUE(chartFiles().isEmpty());
        EXPECT_FALSE(closed());
    }
    boxes.clear();
    // 235 bytes, the longest that fits, is written without a box.
    window->description->setText(QString(235, QLatin1Char('x')));
    window->Add->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(chartFiles().size(), 1);
}

TEST_F(AddStandardTest, CancelAndEscapePutTheOldChartBack)
{
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        // Set before opening so the window keeps it as oldchart.
        ColourManager::currenttarget = QStringLiteral("Before.vqk");
        open();
        // Changed after opening, so the check shows that Cancel and Escape write oldchart back and
        // do not just leave the current value alone.
        ColourManager::currenttarget = QStringLiteral("Elsewhere.vqk");
        if (escape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->Cancel->click();
        EXPECT_TRUE(closed());
        EXPECT_EQ(ColourManager::currenttarget, QStringLiteral("Before.vqk"));
        EXPECT_TRUE(chartFiles().isEmpty());
    }
}

TEST_F(AddStandardTest, AReopenedWindowStartsAfresh)
{
    open();
    choose(cmykPath);
    // Index 5 and a chosen profile give the window state that a new window must not carry over.
    window->layout->setCurrentIndex(5);
    window->Cancel->click();
    ASSERT_TRUE(closed());
    open();
    // The second window has no transform, the first layout row and an empty preview.
    EXPECT_FALSE(window->transform);
    EXPECT_EQ(window->layout->currentIndex(), 0);
    EXPECT_EQ(previewTexts(), QStringList(15, QString()));
}

} // namespace
