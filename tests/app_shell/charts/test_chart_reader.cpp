/*
 * Exercises the chart reader through its parser and through the app's folder loader. The tests
 * check what an accepted chart puts into ColourManager's shared state, and that every refused file
 * leaves that state untouched. The fixture writes a Chart fixture's bytes into a temporary folder
 * and loads them by name, so each test controls exactly the bytes read. Refusal checks compare
 * sharedStateDump() strings taken before and after a failing load over a valid chart. SetUp resets
 * colour state first, because tests set preference and index fields directly before loading.
 */
#include "app_shell/app.h"
#include "app_shell/chartreader.h"
#include "chart_fixture.h"
#include "colour_engine/colourmanager.h"
#include "support/measured_chart.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <bit>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>

using ChartFixture::Chart;
using ChartFixture::sharedStateDump;

namespace {

// Each test gets a fresh temporary folder and reset colour state; a failed dir.isValid() stops the
// test before any file is written.
class ChartReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestSupport::resetColourState();
        ASSERT_TRUE(dir.isValid());
    }

    // Writes the chart's serialised bytes under file and loads that name relative to the fixture
    // folder, returning the loader's verdict.
    bool load(const Chart& chart, const QString& file = QStringLiteral("chart.vqk"))
    {
        return loadBytes(chart.bytes(), file);
    }
    bool loadBytes(const QByteArray& bytes, const QString& file = QStringLiteral("chart.vqk"))
    {
        // A write failure is reported but not fatal, so the load that follows then fails on the
        // missing or stale file.
        EXPECT_TRUE(ChartFixture::writeFile(dir.filePath(file), bytes));
        return App::loadchartfromfolder(file, dir.path());
    }
    // A valid chart of another family, loaded first so that a refusal has state to keep.
    void loadPrevious()
    {
        Chart previous;
        previous.name = QStringLiteral("IDEA- previous chart");
        previous.ppr = 4;
        previous.rows = 3;
        previous.grey = std::vector<int>{10, 11, 12};
        ASSERT_TRUE(load(previous, QStringLiteral("previous.vqk")));
    }
    // Damaged bytes are refused for the given reason, also when loaded over a freshly loaded
    // chart, whose shared state stays exactly as it was (a fresh one each time, so that one
    // wrongly accepted file cannot make the following cases fail).
    void expectRefused(const QByteArray& bytes, ChartReader::Refusal reason)
    {
        // Starting from None means a parse that refuses without naming a reason fails the
        // EXPECT_EQ below.
        ChartReader::Refusal why = ChartReader::Refusal::None;
        EXPECT_FALSE(ChartReader::parse(bytes, &why).has_value());
        EXPECT_EQ(why, reason);
        // The parser is checked first. The app load then runs over a valid chart, so a partial
        // update kept after refusal shows up in the dump comparison.
        loadPrevious();
        const QString before = sharedStateDump();
        EXPECT_FALSE(loadBytes(bytes));
        EXPECT_EQ(sharedStateDump(), before);
    }

    // 23 patches per row by 2 rows gives 46 patches, enough for grey-block numbers 40 to 46 to be
    // in range.
    static Chart wide(const QString& name)
    {
        Chart c;
        c.name = name;
        c.ppr = 23;
        c.rows = 2;
        c.grey = std::vector<int>{40, 41, 42, 43, 44, 45, 46};
        return c;
    }

    QTemporaryDir dir;
};

TEST_F(ChartReaderTest, AcceptedChartFillsTheSharedState)
{
    Chart c;
    // Numbers in the file are 1-based: paper number 6 becomes paperindex 5 below.
    c.special[4] = 6;   // paper is the last patch
    ColourManager::usecharttolerances = true;
    ASSERT_TRUE(load(c, QStringLiteral("my chart.vqk")));

    using namespace ColourManager;
    EXPECT_EQ(targetname, QStringLiteral("Quorvanel ISO - Test"));
    EXPECT_EQ(targetfilename, QStringLiteral("my chart.vqk"));
    // targetnumpatches is the per-row count; numpatchesintarget is the product, 3 × 2 = 6.
    EXPECT_EQ(targetnumpatches, 3);
    EXPECT_EQ(targetnumrows, 2);
    EXPECT_EQ(numpatchesintarget, 6);
    EXPECT_EQ(cyanindex, 0);
    EXPECT_EQ(blackindex, 3);
    EXPECT_EQ(paperindex, 5);
    // Paper, average, maximum, primary in the file.
    EXPECT_EQ(chartpapertolerance, 3.0f);
    EXPECT_EQ(chartaveragetolerance, 3.5f);
    EXPECT_EQ(chartmaximumtolerance, 6.5f);
    EXPECT_EQ(chartprimarytolerance, 5.5f);
    // With usecharttolerances set, the tolerances in force copy the chart's own, so
    // PrimaryTolerance equals chartprimarytolerance.
    EXPECT_EQ(PrimaryTolerance, 5.5f);
    // These two come from the chart's grey-balance block rather than from the four leading
    // tolerances.
    EXPECT_EQ(maximumprimaryDHTolerance, 2.25f);
    EXPECT_EQ(averagegreybalanceDHTolerance, 1.25f);

    // patchList rows follow record order, so column 0 is cyan, 4 is L and 6 is b.
    const auto patches = c.patchList();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(targetcolours->cyan[i], patches[i][0]);
        EXPECT_EQ(targetcolours->L[i], patches[i][4]);
        EXPECT_EQ(targetcolours->b[i], patches[i][6]);
    }
    // Display colours are computed for the accepted chart: the lightest patch is light.
    EXPECT_GT(targetcolours->Red[0], 150);
    EXPECT_GT(targetcolours->Y[0], 0.5);
}

TEST_F(ChartReaderTest, ToleranceSetInForceFollowsTheSwitch)
{
    // With the switch off, the preference values are put in force while the chart's own set is
    // still stored in the chart fields.
    ColourManager::usecharttolerances = false;
    ColourManager::prefsprimarytolerance = 4.0f;
    ColourManager::prefsgreybalanceDHTolerance = 0.75f;
    ASSERT_TRUE(load(Chart()));
    EXPECT_EQ(ColourManager::PrimaryTolerance, 4.0f);
    EXPECT_EQ(ColourManager::PaperTolerance, ColourManager::prefspapertolerance);
    EXPECT_EQ(ColourManager::averagegreybalanceDHTolerance, 0.75f);
    EXPECT_EQ(ColourManager::chartprimarytolerance, 5.5f);   // the chart's own set is still read
}

// One row per chart family: the header, name and grey block (or none) written into the file, and
// the expected ISO flag, grey count, 0-based grey indexes, profile name and whether the hue
// tolerances came from the block.
struct FamilyCase {
    const char* header;
    const char* name;
    bool withBlock;
    std::vector<int> block;     // grey numbers written in the block
    bool iso;
    int greyCount;
    std::vector<int> greyIndexes;
    const char* profile;
    bool dhFromFile;            // chart hue tolerances from the block (else the preference values)
};

TEST_F(ChartReaderTest, FamiliesDecideGreyBalanceIsoAndProfileName)
{
    const std::vector<int> q{40, 41, 42, 43, 44, 45, 46};
    // Each expected profile name is the chart name without its first 16 characters for the ISO,
    // AGFA, IDEA and Old rows. For FMW names and names read as another family, such as the 1.4 ISO
    // row, the first 10 are dropped instead. "IDEA- short" has only 11 characters, so it gives an
    // empty name. Grey indexes are the block's numbers minus one, so 40..46 become 39..45.
    const FamilyCase cases[] = {
        {"ISOVelicant1.5", "Quorvanel ISO - ISO Coated v2", true, q, true, 7, {39, 40, 41, 42, 43, 44, 45}, "ISO Coated v2", true},
        {"isovelicant1.5", "QUORVANEL ISO - Coated", true, q, true, 7, {39, 40, 41, 42, 43, 44, 45}, "Coated", true},
        {"ISOVelicant1.4", "Quorvanel ISO - ISO Coated v2", true, q, false, 0, {}, "ISO - ISO Coated v2", false},
        {"ISOVelicant1.5", "Quorvanel ISO V3 - Coated", true, q, true, 7, {39, 40, 41, 42, 43, 44, 45}, " - Coated", true},
        {"ISOVelicant1.5", "AGFA Fogra Cert - Coated", true, {41, 42, 43, 44, 45, 46}, true, 6, {40, 41, 42, 43, 44, 45}, "- Coated", true},
        {"ISOVelicant1.5", "Quorvanel (Old)- Coated", true, {}, false, 0, {}, " Coated", false},
        {"ISOVelicant1.2", "IDEA- GRACoL TR006 Coated", true, {46, 44}, true, 2, {45, 43}, "06 Coated", true},
        {"ISOVelicant1.5", "IDEA- short", true, {46}, true, 1, {45}, "", true},
        {"ISOVelicant1.5", "Some other chart name", true, q, false, 0, {}, " chart name", false},
        // FMW: the block decides when the file has one; the 3.0a wedge's grey patches differ.
        {"ISOVelicant1.5", "FMW2.0a - ISO Coated v2", true, {41, 42, 43, 44, 45, 46}, true, 6, {40, 41, 42, 43, 44, 45}, "ISO Coated v2", true},
        {"ISOVelicant1.5", "FMW3.0a - ISO Coated v2", true, {40, 41, 42, 43, 44, 45}, true, 6, {39, 40, 41, 42, 43, 44}, "ISO Coated v2", true},
        {"ISOVelicant1.3", "FMW2.0a - Old file", false, {}, true, 6, {40, 41, 42, 43, 44, 45}, "Old file", false},
    };
    ColourManager::prefsprimaryDHTolerance = 2.75f;
    ColourManager::prefsgreybalanceDHTolerance = 1.75f;
    for (const FamilyCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        // Each case starts from initialised state with a new target colour store. The two
        // preferences are set again afterwards so that initialise cannot change what the fallback
        // rows expect.
        ColourManager::initialise();
        ColourManager::targetcolours = std::make_unique<colourvalues>();
        ColourManager::prefsprimaryDHTolerance = 2.75f;
        ColourManager::prefsgreybalanceDHTolerance = 1.75f;
        // 65 entries of 99 act as a sentinel: non-ISO families must leave both the size and the
        // contents as they are.
        ColourManager::greypatchindex.assign(65, 99);   // left alone by the non-ISO families
        // 9.0 is likewise a sentinel. It must survive a non-ISO load, and an ISO load must
        // overwrite it with 2.25 from the block or 2.75 from the preferences.
        ColourManager::chartmaximumprimaryDHTolerance = 9.0f;

        Chart c = wide(QString::fromUtf8(fc.name));
        c.header = fc.header;
        // An absent block is written as no block at all, not an empty one; the last FMW row checks
        // that FMW then still gets six fixed grey patches.
        c.grey = fc.withBlock ? std::optional<std::vector<int>>(fc.block) : std::nullopt;
        ASSERT_TRUE(load(c));

        EXPECT_EQ(ColourManager::chartisocompatible, fc.iso);
        EXPECT_EQ(ColourManager::numgreybalancepatches, fc.greyCount);
        EXPECT_EQ(ColourManager::profilename, QString::fromUtf8(fc.profile));
        if (fc.iso) {
            // Only the first greyCount entries are compared, since the list may be longer than the
            // count.
            const std::vector<int32_t> got(ColourManager::greypatchindex.begin(),
                                           ColourManager::greypatchindex.begin() + fc.greyCount);
            EXPECT_EQ(got, std::vector<int32_t>(fc.greyIndexes.begin(), fc.greyIndexes.end()));
            EXPECT_EQ(ColourManager::chartmaximumprimaryDHTolerance, fc.dhFromFile ? 2.25f : 2.75f);
            EXPECT_EQ(ColourManager::chartaveragegreybalanceDHTolerance, fc.dhFromFile ? 1.25f : 1.75f);
        } else {
            EXPECT_EQ(ColourManager::greypatchindex.size(), 65u);
            EXPECT_EQ(ColourManager::greypatchindex[0], 99);
            EXPECT_EQ(ColourManager::chartmaximumprimaryDHTolerance, 9.0f);
        }
    }
}

TEST_F(ChartReaderTest, GreyBlockSetsTheListsUpperBoundToTheCount)
{
    ASSERT_TRUE(load(wide(QStringLiteral("Quorvanel ISO - x"))));
    EXPECT_EQ(ColourManager::numgreybalancepatches, 7);
    // The list is sized one past the count: 7 grey patches give 8 entries.
    EXPECT_EQ(ColourManager::greypatchindex.size(), 8u);
}

TEST_F(ChartReaderTest, MissingGreyBlockOrEndMarkIsTolerated)
{
    Chart noEnd = wide(QStringLiteral("Quorvanel ISO - x"));
    // A chart that stops after its grey block, without the end mark, is still read with all 7 grey
    // numbers.
    noEnd.endMark = false;
    ASSERT_TRUE(load(noEnd));
    EXPECT_EQ(ColourManager::numgreybalancepatches, 7);

    for (bool endMark : {false, true}) {
        Chart noBlock = wide(QStringLiteral("Quorvanel ISO - x"));
        // Without a block, the ISO family stays ISO compatible but gets no grey patches, and the
        // hue tolerance falls back to the preference value, with or without the end mark.
        noBlock.grey.reset();
        noBlock.endMark = endMark;
        ASSERT_TRUE(load(noBlock)) << endMark;
        EXPECT_TRUE(ColourManager::chartisocompatible);
        EXPECT_EQ(ColourManager::numgreybalancepatches, 0);
        EXPECT_EQ(ColourManager::chartmaximumprimaryDHTolerance, ColourManager::prefsprimaryDHTolerance);
    }
}

TEST_F(ChartReaderTest, SecondaryColoursTakeTheLastMatchAndAreAbsentOtherwise)
{
    Chart c;
    // Patches 0 and 2 are both cyan plus magenta, and patch 1 is magenta plus yellow. No patch is
    // cyan plus yellow, so blue takes the later match, 2, red is 1 and green has no match.
    c.patches = {{100, 100, 0, 0, 30, 20, -50}, {0, 100, 100, 0, 47, 68, 48}, {100, 100, 0, 0, 30, 20, -50},
                 {0, 0, 0, 100, 16, 0, 0},      {0, 0, 0, 0, 95, 0, -2},      {50, 0, 0, 0, 70, -20, -30}};
    // A stale index from an earlier chart must be replaced by absentIndex, not kept.
    ColourManager::greenindex = 17; // left by the chart read before
    ASSERT_TRUE(load(c));
    EXPECT_EQ(ColourManager::blueindex, 2);
    EXPECT_EQ(ColourManager::redindex, 1);
    EXPECT_EQ(ColourManager::greenindex, ColourManager::absentIndex);
}

TEST_F(ChartReaderTest, RefusedFilesLeaveTheSharedStateExactlyAsItWas)
{
    struct Case {
        const char* what;
        Chart chart;
    };
    std::vector<Case> cases;
    // Every case starts from the same wide chart and damages one thing, so each refusal has a
    // single cause.
    auto add = [&](const char* what, auto change) {
        Chart c = wide(QStringLiteral("Quorvanel ISO - refused"));
        change(c);
        cases.push_back({what, c});
    };
    add("wrong header", [](Chart& c) { c.header = "ISOVelican1.5"; });
    add("short header", [](Chart& c) { c.header = "ISO"; });
    add("patches per row 0", [](Chart& c) { c.ppr = 0; });
    add("negative rows", [](Chart& c) { c.rows = -2; c.ppr = -23; });
    add("rows stored as 200 (negative byte)", [](Chart& c) { c.rows = 200; });
    add("more than 73 patches", [](Chart& c) { c.ppr = 10; c.rows = 8; c.grey = std::vector<int>{}; });
    add("paper number 0", [](Chart& c) { c.special[4] = 0; });
    add("paper number 47 of 46", [](Chart& c) { c.special[4] = 47; });
    add("cyan number stored as 255", [](Chart& c) { c.special[0] = 255; });
    add("grey count 66", [](Chart& c) { c.grey = std::vector<int>(66, 1); });
    add("negative grey count", [](Chart& c) { c.grey = std::vector<int>(130, 1); });
    add("grey number 0", [](Chart& c) { c.grey = std::vector<int>{40, 0}; });
    add("grey number beyond the chart", [](Chart& c) { c.grey = std::vector<int>{40, 47}; });
    add("FMW without block in a too small chart", [](Chart& c) {
        c.name = QStringLiteral("FMW2.0a - x");
        c.ppr = 20;
        c.grey.reset();
    });

    // One valid chart is loaded once, and every refused case is compared against the dump taken
    // after it.
    loadPrevious();
    const QString before = sharedStateDump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(load(c.chart));
        EXPECT_EQ(sharedStateDump(), before);
    }

    // Truncated: inside the records, inside the grey-balance block.
    const QByteArray full = wide(QStringLiteral("Quorvanel ISO - refused")).bytes();
    // The 23 matches the length of "Quorvanel ISO - refused", and 46 × 61 covers the 46 patch
    // records, so recordsEnd is where the grey block begins.
    const int recordsEnd = 15 + 1 + 23 + 7 + 16 + 46 * 61;
    // Cuts one byte and one whole record short of the records' end land inside the records, and 20
    // lands early in the file. The cuts at +1, +5 and +10 stop inside the grey block, which the
    // tolerance for a missing block does not excuse.
    for (int cut : {recordsEnd - 1, recordsEnd - 61, 20, recordsEnd + 1, recordsEnd + 5, recordsEnd + 10}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(loadBytes(full.left(cut)));
        EXPECT_EQ(sharedStateDump(), before);
    }
}

// A tolerance no one could have typed (not finite, or not above 0) makes the whole file
// unreadable, in any of the four chart tolerances and the two hue tolerances of the grey
// block; the extremes a user can type are read.
TEST_F(ChartReaderTest, AToleranceThatCouldNotBeTypedRefusesTheFile)
{
    // Produces the four bytes BinaryWriter stores for a Single, the form the file uses for
    // tolerances.
    auto single = [](float v) {
        BinaryWriter w;
        w.writeSingle(v);
        return w.bytes();
    };
    const struct {
        const char* what;
        QByteArray stored;   // the Single's four bytes in the file
        bool accepted;
    } values[] = {
        {"NaN", QByteArray::fromHex("7fc00000"), false},
        {"NaN with a payload and the sign set", QByteArray::fromHex("ffc12345"), false},
        {"signalling NaN", QByteArray::fromHex("7f800001"), false},
        {"+inf, also what 1e39 becomes as a Single", QByteArray::fromHex("7f800000"), false},
        {"-inf", QByteArray::fromHex("ff800000"), false},
        {"0", QByteArray::fromHex("00000000"), false},
        {"-0", QByteArray::fromHex("80000000"), false},
        {"-3.3", single(-3.3f), false},
        {"the smallest Single above 0", QByteArray::fromHex("00000001"), true},
        {"the largest Single", QByteArray::fromHex("7f7fffff"), true},
    };
    // Each tolerance in turn holds a marker value that is then overwritten in the bytes.
    const float marker = 123.25f;
    // Six positions: the four chart tolerances, then the block's primary and grey-balance hue
    // tolerances.
    const std::function<void(Chart&)> positions[] = {
        [=](Chart& c) { c.tolerances[0] = marker; }, [=](Chart& c) { c.tolerances[1] = marker; },
        [=](Chart& c) { c.tolerances[2] = marker; }, [=](Chart& c) { c.tolerances[3] = marker; },
        [=](Chart& c) { c.primaryDH = marker; },     [=](Chart& c) { c.greyDH = marker; },
    };
    for (size_t p = 0; p < std::size(positions); ++p) {
        Chart c;
        positions[p](c);
        const QByteArray withMarker = c.bytes();
        // The marker must occur exactly once, otherwise the byte replacement could hit another
        // field than the one under test.
        const qsizetype at = withMarker.indexOf(single(marker));
        ASSERT_GE(at, 0);
        ASSERT_EQ(withMarker.indexOf(single(marker), at + 1), -1);
        for (const auto& v : values) {
            SCOPED_TRACE(testing::Message() << "tolerance " << p << ": " << v.what);
            QByteArray bytes = withMarker;
            bytes.replace(at, 4, v.stored);
            // Accepted extremes only need to parse; refused ones also run the app load through
            // expectRefused.
            if (v.accepted)
                EXPECT_TRUE(ChartReader::parse(bytes).has_value());
            else
                expectRefused(bytes, ChartReader::Refusal::BadTolerance);
        }
    }
}

// A reference value that is not a number (NaN, either infinity) in any of the seven Doubles
// of a patch record makes the whole file unreadable, whichever patch it is in: the paper,
// a solid primary, a grey-balance patch or a plain one. Finite values are read as they stand,
// however far outside the usual ranges.
TEST_F(ChartReaderTest, AReferenceValueThatIsNotFiniteRefusesTheFile)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double value;
        bool accepted;
    } values[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
        {"NaN with a payload and the sign set", std::bit_cast<double>(0xfff8000000012345ull), false},
        {"signalling NaN", std::bit_cast<double>(0x7ff0000000000001ull), false},
        {"+inf", inf, false},
        {"-inf", -inf, false},
        {"the largest Double", std::numeric_limits<double>::max(), true},
        {"minus the largest Double", -std::numeric_limits<double>::max(), true},
        {"the smallest Double above 0", std::numeric_limits<double>::denorm_min(), true},
        {"-0", -0.0, true},
        {"-250", -250.0, true},
    };
    const char* fields[] = {"cyan", "magenta", "yellow", "black", "L", "a", "b"};   // record order
    // In the wide chart solid cyan is patch 1, the paper patch 5, the grey balance 40 to 46.
    const struct {
        const char* what;
        int number;
    } patches[] = {{"paper", 5}, {"solid cyan", 1}, {"grey balance", 43}, {"plain", 20}};

    Chart intact = wide(QStringLiteral("Quorvanel ISO - reference values"));
    // Copies the generated patch list into patches so that single values can be edited by position
    // below.
    intact.patches = intact.patchList();
    ASSERT_TRUE(load(intact));
    // Patch numbers are 1-based: paper 5 is index 4, solid cyan 1 is index 0, and grey patch 43,
    // the fourth of 40..46, is index 42 at position 3.
    EXPECT_EQ(ColourManager::paperindex, 4);
    EXPECT_EQ(ColourManager::cyanindex, 0);
    EXPECT_EQ(ColourManager::greypatchindex.at(3), 42);

    for (const auto& patch : patches) {
        for (size_t field = 0; field < std::size(fields); ++field) {
            for (const auto& v : values) {
                SCOPED_TRACE(testing::Message() << patch.what << " patch, " << fields[field] << ": " << v.what);
                Chart c = intact;
                // The patch number becomes a 0-based row, and the field its column in record
                // order.
                c.patches.at(static_cast<size_t>(patch.number - 1)).at(field) = v.value;
                if (!v.accepted) {
                    expectRefused(c.bytes(), ChartReader::Refusal::BadReference);
                    continue;
                }
                const auto chart = ChartReader::parse(c.bytes());
                EXPECT_TRUE(chart.has_value());
                if (chart) {
                    const ChartReader::PatchRecord& read = chart->patches.at(static_cast<size_t>(patch.number - 1));
                    // Comparing bit patterns keeps -0 apart from 0 and checks that the value is
                    // stored exactly, not merely equal under floating-point rules.
                    EXPECT_EQ(std::bit_cast<uint64_t>(read.*ChartFormat::recordOrder[field]), std::bit_cast<uint64_t>(v.value));
                }
            }
        }
    }
}

TEST_F(ChartReaderTest, NamesThatAreHiddenMissingOrOutsideTheFolderAreRefused)
{
    loadPrevious();
    const QString before = sharedStateDump();
    const QByteArray good = Chart().bytes();
    ASSERT_TRUE(ChartFixture::writeFile(dir.filePath(QStringLiteral(".hidden.vqk")), good));
    QTemporaryDir outside;
    ASSERT_TRUE(ChartFixture::writeFile(outside.filePath(QStringLiteral("outside.vqk")), good));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(ChartFixture::writeFile(dir.filePath(QStringLiteral("sub/inner.vqk")), good));
    // Both QTemporaryDir folders are made in the system temporary folder by default, so going up
    // one level and into the other folder's name reaches the real outside file.
    const QString escape = QStringLiteral("../") + QFileInfo(outside.path()).fileName() + QStringLiteral("/outside.vqk");

    // Apart from the missing name and the empty one, each name points at something that exists: a
    // hidden file, a directory, a file in a subfolder, a relative escape and an absolute path. All
    // must be refused without changing state.
    for (const QString& name : {QStringLiteral(".hidden.vqk"), QStringLiteral("missing.vqk"), QString(),
                                QStringLiteral("sub"), QStringLiteral("sub/inner.vqk"), escape,
                                outside.filePath(QStringLiteral("outside.vqk"))}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(App::loadchartfromfolder(name, dir.path()));
        EXPECT_EQ(sharedStateDump(), before);
    }
}

TEST_F(ChartReaderTest, EveryPrefixOfAFileIsRefusedOrReadWithinBounds)
{
    // Run under AddressSanitizer this shows that no cut makes the reader read past the end.
    const QByteArray full = wide(QStringLiteral("Quorvanel ISO - cut")).bytes();
    // The 19 matches the length of "Quorvanel ISO - cut". blockEnd adds a count byte, the seven
    // grey numbers, and eight bytes matching two four-byte Singles for the hue tolerances.
    const int recordsEnd = 15 + 1 + 19 + 7 + 16 + 46 * 61;
    const int blockEnd = recordsEnd + 1 + 7 + 8;
    for (int cut = 0; cut <= full.size(); ++cut) {
        // Copy into a buffer of exactly that size so that any overread is caught.
        const QByteArray prefix(full.constData(), cut);
        const bool accepted = ChartReader::parse(prefix).has_value();
        // Only two kinds of prefix are read: one ending exactly after the records (no block), and
        // one holding the whole block, with or without the rest. Any cut inside the records or the
        // block is refused.
        EXPECT_EQ(accepted, cut == recordsEnd || cut >= blockEnd) << cut;
    }
}

TEST_F(ChartReaderTest, TrailingBytesAndOversizedFilesAreReadOnlyAsFarAsNeeded)
{
    QByteArray bytes = Chart().bytes();
    // 200 KiB of filler after a valid chart must not make the load fail.
    bytes.append(QByteArray(200 * 1024, '\xAB'));
    EXPECT_TRUE(loadBytes(bytes));
}

TEST(ChartReaderFamily, PrefixTestsIgnoreCaseAndNeedVersion15ForTheFirstFamily)
{
    using ChartReader::Family;
    using ChartReader::familyOf;
    // "agfa" matches regardless of case. With version 1.4 the same prefix falls to Other, while
    // the FMW prefix ignores the version, and "Quorvanel IS" is too short to match the ISO prefix.
    EXPECT_EQ(familyOf(QStringLiteral("agfa x"), QStringLiteral("1.5")), Family::IsoBlock);
    EXPECT_EQ(familyOf(QStringLiteral("AGFA Fogra Cert - x"), QStringLiteral("1.4")), Family::Other);
    EXPECT_EQ(familyOf(QStringLiteral("fmw3.0a - x"), QStringLiteral("9.9")), Family::Fmw);
    EXPECT_EQ(familyOf(QStringLiteral("Quorvanel (old)- x"), QStringLiteral("1.5")), Family::Old);
    EXPECT_EQ(familyOf(QStringLiteral("Quorvanel IS"), QStringLiteral("1.5")), Family::Other);
}

} // namespace
