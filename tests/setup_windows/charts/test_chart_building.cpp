/*
 * Covers the strip layouts, the chart file encoder and the chart builder that joins them. A layout
 * supplies the CMYK patches and the 1-based numbers of the cyan, magenta, yellow, black, paper and
 * grey patches. ChartBuilder::makeDefinition runs each patch through a transform to get Lab
 * values, and ChartFile::encode turns the definition into bytes. ChartBuilder::build writes those
 * bytes under a file name made by chartName and chartFileName. FakeTransform gives predictable Lab
 * values and can be made to fail; real transforms come from a CMYK profile. Files that are written
 * are read back by ChartReader::parse and by the application's own loader into ColourManager's
 * shared state.
 */
#include "app_shell/app.h"
#include "app_shell/chartreader.h"
#include "colour_engine/colourmanager.h"
#include "platform/lcms_kit.h"
#include "setup_windows/chartbuilder.h"
#include "setup_windows/chartfile.h"
#include "setup_windows/striplayouts.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>

namespace {

// Answers every pixel with a Lab value made from its CMYK input, or fails from call failAt on.
class FakeTransform : public CMTransformMBS {
public:
    // Counts only while failAt is set: with failAt at -1 the && stops before calls++, so calls
    // stays 0.
    int calls = 0;
    int failAt = -1;
    bool TransformMem(const void* input, void* output, unsigned int) override
    {
        // With failAt 0 the very first call fails. With 40, calls 0 to 39 succeed and every call
        // from the 41st on fails, because calls keeps rising.
        if (failAt >= 0 && calls++ >= failAt)
            return false;
        uint16_t in[4];
        std::memcpy(in, input, sizeof in);
        // Each output channel follows one ink, so the bytes stay predictable: L falls with black,
        // a rises with magenta and b falls with cyan. For example, black 65535 gives L = 65535 -
        // 32767 = 32768, and zero inks give 65535, 32896, 32896.
        const uint16_t out[3] = {static_cast<uint16_t>(65535 - in[3] / 2), static_cast<uint16_t>(32896 + in[1] / 4),
                                 static_cast<uint16_t>(32896 - in[0] / 4)};
        std::memcpy(output, out, sizeof out);
        return true;
    }
};

using TestSupport::readFile;

// A real CMYK profile: Debian's default when installed, else one built with Little CMS.
std::unique_ptr<CMProfileMBS> cmykProfile()
{
    // An empty path means no system profile, so the generated one is used and the tests still run
    // on machines without it.
    const QString system = TestSupport::systemCmykProfilePath();
    if (!system.isEmpty())
        return CMProfileMBS::OpenFile(system);
    return CMProfileMBS::OpenMemory(TestSupport::syntheticCmykProfile());
}

// Throws on an unknown tag, so a mistyped tag fails the test with the tag as its message instead
// of dereferencing null.
const StripLayout& layout(const char* tag)
{
    const StripLayout* l = StripLayouts::find(QString::fromLatin1(tag));
    if (!l)
        throw std::runtime_error(tag);
    return *l;
}

TEST(StripLayouts, EveryLayoutHoldsItsInvariants)
{
    const auto& all = StripLayouts::all();
    // The seven tags must come in exactly this order; a layout added or moved breaks the
    // index-by-index comparison below.
    ASSERT_EQ(all.size(), 7u);
    const char* tags[] = {"Quorvanel", "Quorvanel ISO V3", "QuorvanelOld", "FOGRA", "FOGRA3", "IDEA", "AGFA Fogra Cert"};
    for (size_t i = 0; i < all.size(); ++i) {
        const StripLayout& l = all[i];
        SCOPED_TRACE(l.tag.toStdString());
        EXPECT_EQ(l.tag, QString::fromLatin1(tags[i]));
        ASSERT_EQ(static_cast<int>(l.patches.size()), l.patchCount());
        // Roles are numbered from 1, so at() subtracts one and throws if a role points past the
        // patch list.
        auto at = [&](int number) { return l.patches.at(static_cast<size_t>(number - 1)); };
        using P = std::array<int32_t, 4>;
        EXPECT_EQ(at(l.cyan), (P{100, 0, 0, 0}));
        EXPECT_EQ(at(l.magenta), (P{0, 100, 0, 0}));
        EXPECT_EQ(at(l.yellow), (P{0, 0, 100, 0}));
        EXPECT_EQ(at(l.black), (P{0, 0, 0, 100}));
        EXPECT_EQ(at(l.paper), (P{0, 0, 0, 0}));
        // A layout with greyCount 0 has no grey block, so the range is checked only when there is
        // one.
        if (l.greyCount > 0) {
            EXPECT_GE(l.greyFirst, 1);
            EXPECT_LE(l.greyFirst + l.greyCount - 1, l.patchCount());
        }
        // chartName appends the description straight after the prefix (see "IDEA-  A.B " below),
        // so each prefix carries its own separating space.
        EXPECT_TRUE(l.prefix.endsWith(QLatin1Char(' ')));
        // Ink values must lie within 0..100.
        for (const P& p : l.patches)
            for (int v : p)
                EXPECT_TRUE(v >= 0 && v <= 100);
    }
}

TEST(StripLayouts, DistinguishingPatches)
{
    using P = std::array<int32_t, 4>;
    // The fifth grey-balance patch differs between the two Quorvanel layouts.
    EXPECT_EQ(layout("Quorvanel").patches.at(43), (P{65, 56, 57, 0}));
    EXPECT_EQ(layout("Quorvanel ISO V3").patches.at(45), (P{65, 56, 56, 0}));
    // IDEA's grey balance ends with its last patch.
    const StripLayout& idea = layout("IDEA");
    EXPECT_EQ(idea.greyFirst + idea.greyCount - 1, 54);
    EXPECT_EQ(idea.patches.back(), (P{80, 70, 70, 100}));
    // AGFA: paper 19 although 20 and 55 to 59 are unprinted too.
    const StripLayout& agfa = layout("AGFA Fogra Cert");
    EXPECT_EQ(agfa.paper, 19);
    for (int n : {20, 55, 56, 57, 58, 59})
        EXPECT_EQ(agfa.patches.at(n - 1), (P{0, 0, 0, 0}));
    const StripLayout& old = layout("QuorvanelOld");
    // The old layout starts with black at patch 1, puts paper at the end of the first row and has
    // no grey block.
    EXPECT_EQ(old.black, 1);
    EXPECT_EQ(old.paper, old.patchesPerRow);
    EXPECT_EQ(old.greyCount, 0);
    EXPECT_EQ(layout("FOGRA3").patches.at(71), (P{70, 0, 0, 80}));
    EXPECT_EQ(layout("FOGRA").patches.at(45), (P{100, 85, 85, 0}));
}

TEST(StripLayouts, LookupIgnoresCaseAndComparesWholeTags)
{
    // A tag in different case still finds the same object. A trailing space, a shorter or longer
    // tag, or an empty string finds nothing.
    EXPECT_EQ(StripLayouts::find(QStringLiteral("Agfa Fogra Cert")), &layout("AGFA Fogra Cert"));
    EXPECT_EQ(StripLayouts::find(QStringLiteral("fogra"))->prefix, QStringLiteral("FMW2.0a - "));
    EXPECT_EQ(StripLayouts::find(QStringLiteral("FOGRA3"))->prefix, QStringLiteral("FMW3.0a - "));
    for (const char* none : {"FOGRA ", "FOGR", "Quorvanel ISO", "", "IDEAlliance"})
        EXPECT_EQ(StripLayouts::find(QString::fromLatin1(none)), nullptr) << none;
}

TEST(ChartFile, GoldenBytesOfTheQuorvanelLayout)
{
    FakeTransform t;
    ChartBuilder::Tolerances tol;   // 3.0, 3.0, 6.0, 5.0, 2.5, 1.5
    const auto def = ChartBuilder::makeDefinition(layout("Quorvanel"), QStringLiteral("Quorvanel ISO - ISO Coated v2"), tol, t);
    ASSERT_TRUE(def);
    const auto bytes = ChartFile::encode(*def);
    ASSERT_TRUE(bytes);
    const QByteArray& b = *bytes;
    // Worked size: 15 header bytes + 30 name bytes + 7 + 16 = 68. Then 46 records of 61 bytes
    // reach 2874. The grey block of 1 + 7 numbers plus 8 tolerance bytes reaches 2890, and the
    // 4-byte end mark makes 2894.
    ASSERT_EQ(b.size(), 2894);
    // Strings are stored as a length byte followed by the bytes: 0x0E covers the 14 characters
    // after it, and 0x1D the 29 of the chart name.
    EXPECT_EQ(b.left(15), QByteArray("\x0EISOVelicant1.5"));
    EXPECT_EQ(b.mid(15, 30), QByteArray("\x1DQuorvanel ISO - ISO Coated v2"));
    // Patches per row, rows, cyan, magenta, yellow, black, paper.
    EXPECT_EQ(b.mid(45, 7), QByteArray("\x17\x02\x01\x05\x09\x17\x10"));
    // Paper, average, maximum, primary as Singles: 3.0, 3.0, 6.0, 5.0.
    EXPECT_EQ(b.mid(52, 16).toHex(), QByteArray("404000004040000040c0000040a00000"));
    // First record at 68: reserved, cyan 100 (40 59 00 ...), magenta 0, ...; the empty name.
    EXPECT_EQ(b.mid(68, 4), QByteArray(4, '\0'));
    EXPECT_EQ(b.mid(72, 8).toHex(), QByteArray("4059000000000000"));
    // Byte 128 is the last byte of the first 61-byte record, the length byte of its empty name.
    EXPECT_EQ(b.at(68 + 60), '\0');
    // Grey-balance block at 2874: 7 numbers from 40, then 2.5 and 1.5, then the end mark.
    EXPECT_EQ(b.mid(2874, 8), QByteArray("\x07\x28\x29\x2A\x2B\x2C\x2D\x2E"));
    EXPECT_EQ(b.mid(2882, 8).toHex(), QByteArray("402000003fc00000"));
    EXPECT_EQ(b.right(4), QByteArray("\x03" "EOF"));
}

TEST(ChartFile, SizesFollowNameLengthPatchesAndGreyCount)
{
    FakeTransform t;
    struct Case { const char* tag; const char* description; int nameBytes; };
    // nameBytes counts the UTF-8 bytes after the length byte. "IDEA- " plus "café" is 6 + 5 = 11,
    // because é takes two bytes. The total is 52 fixed bytes + name + 61 per patch + one per grey
    // number; Quorvanel gives 52 + 29 + 2806 + 7 = 2894.
    const Case cases[] = {{"QuorvanelOld", "", 17}, {"IDEA", "caf\xC3\xA9", 11}, {"FOGRA3", "x", 11}};
    for (const Case& c : cases) {
        const StripLayout& l = layout(c.tag);
        const QString name = ChartBuilder::chartName(l, QString::fromUtf8(c.description));
        const auto bytes = ChartFile::encode(*ChartBuilder::makeDefinition(l, name, {}, t));
        ASSERT_TRUE(bytes) << c.tag;
        EXPECT_EQ(bytes->size(), 52 + c.nameBytes + 61 * l.patchCount() + l.greyCount) << c.tag;
        EXPECT_EQ(static_cast<uint8_t>(bytes->at(15)), c.nameBytes) << c.tag;
    }
    // QuorvanelOld: grey count 0 followed at once by the two hue tolerances (9-byte block).
    const StripLayout& old = layout("QuorvanelOld");
    const auto bytes = ChartFile::encode(*ChartBuilder::makeDefinition(old, QStringLiteral("Quorvanel (Old)- "), {}, t));
    // 39 + 17 is where the name and the fixed fields end (15 header + 1 length byte + 17 name + 7
    // + 16), and QuorvanelOld's 46 records follow.
    const int block = 39 + 17 + 61 * 46;
    EXPECT_EQ(bytes->mid(block).toHex(), QByteArray("00402000003fc0000003454f46"));
}

TEST(ChartFile, RefusesWhatItCannotStoreFaithfully)
{
    ChartFile::Definition d;
    d.name = QStringLiteral("x");
    d.patchesPerRow = 1;
    d.rows = 1;
    d.cyan = d.magenta = d.yellow = d.black = d.paper = 1;
    d.patches.resize(1);
    // The smallest accepted definition is one patch that plays every role. Each case below copies
    // it and breaks one field, so each refusal comes from that field alone and must carry a
    // reason.
    ASSERT_TRUE(ChartFile::encode(d));

    auto refused = [](ChartFile::Definition c) {
        QString why;
        const bool ok = ChartFile::encode(c, &why).has_value();
        return !ok && !why.isEmpty();
    };
    ChartFile::Definition c = d;
    // One more byte than a single length byte can hold.
    c.name = QString(128, QChar(0xE9));   // 256 UTF-8 bytes
    EXPECT_TRUE(refused(c));
    c = d;
    c.patchesPerRow = 74;
    // The patch list is grown to 74 to match, so only the row width is at fault.
    c.patches.resize(74);
    EXPECT_TRUE(refused(c));
    c = d;
    c.patches.resize(2);
    // Two patches for a 1 x 1 grid.
    EXPECT_TRUE(refused(c));
    c = d;
    c.paper = 2;
    // paper points past the single patch.
    EXPECT_TRUE(refused(c));
    c = d;
    c.greyNumbers = {0};
    // Grey numbers count from 1, so 0 names no patch.
    EXPECT_TRUE(refused(c));
    c = d;
    c.greyNumbers.assign(66, 1);
    // 66 grey numbers, each valid on its own, are too many.
    EXPECT_TRUE(refused(c));
}

TEST(ChartBuilder, NamesAndFileNames)
{
    struct Case { const char* tag; const char* description; const char* name; const char* file; };
    const Case cases[] = {
        {"Quorvanel", "", "Quorvanel ISO - ", "Quorvanel ISO - .vqk"},
        {"FOGRA", "ISO Coated v2", "FMW2.0a - ISO Coated v2", "FMW2_0a - ISO Coated v2.vqk"},
        {"Quorvanel", "ISO Coated v2 (ECI)", "Quorvanel ISO - ISO Coated v2 (ECI)", "Quorvanel ISO - ISO Coated v2 _ECI_.vqk"},
        {"IDEA", " A.B ", "IDEA-  A.B ", "IDEA-  A_B .vqk"},
        {"IDEA", " A,B ", "IDEA-  A,B ", "IDEA-  A_B .vqk"},
    };
    // Names are the prefix plus the description as given. File names replace '.', ',', '(' and ')'
    // with '_' and add .vqk, so "A.B" and "A,B" give the same file; RebuildReplacesTheFile relies
    // on this.
    for (const Case& c : cases) {
        const QString name = ChartBuilder::chartName(layout(c.tag), QString::fromUtf8(c.description));
        EXPECT_EQ(name, QString::fromUtf8(c.name));
        EXPECT_EQ(ChartBuilder::chartFileName(name), QString::fromUtf8(c.file));
    }
}

TEST(ChartBuilder, TransformNeedsACmykProfile)
{
    QString why;
    const auto lab = LCMSMBS::CreateLab4Profile(ChartBuilder::labWhiteX, ChartBuilder::labWhiteY, 0.99);
    ASSERT_TRUE(lab);
    // A Lab profile is no CMYK source, so makeTransform returns null and fills the reason. The
    // reason argument is optional, as the second call shows.
    EXPECT_EQ(ChartBuilder::makeTransform(*lab, &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    const auto cmyk = cmykProfile();
    ASSERT_TRUE(cmyk);
    EXPECT_NE(ChartBuilder::makeTransform(*cmyk), nullptr);
}

// Every layout through a real profile, written and read back by the chart reader: geometry,
// CMYK and the transform's Lab values widened from single precision survive unchanged.
TEST(ChartBuilder, WriteThenReadEveryLayout)
{
    QTemporaryDir dir;
    const auto profile = cmykProfile();
    ASSERT_TRUE(profile);
    const auto transform = ChartBuilder::makeTransform(*profile);
    ASSERT_TRUE(transform);
    // A second transform from the same profile computes the expected Lab values through the
    // application's own routine. The exact comparisons then show that the file keeps the
    // transform's values.
    const auto reference = ChartBuilder::makeTransform(*profile);
    ColourManager::initialise();
    ColourManager::usecharttolerances = true;

    struct Expect { const char* tag; ChartReader::Family family; int greyFirstIndex; };
    const Expect expects[] = {{"Quorvanel", ChartReader::Family::IsoBlock, 39},
                              {"Quorvanel ISO V3", ChartReader::Family::IsoBlock, 41},
                              {"QuorvanelOld", ChartReader::Family::Old, -1},
                              {"FOGRA", ChartReader::Family::Fmw, 40},
                              {"FOGRA3", ChartReader::Family::Fmw, 39},
                              {"IDEA", ChartReader::Family::Idea, 47},
                              {"AGFA Fogra Cert", ChartReader::Family::IsoBlock, 40}};
    // The order is paper, average, maximum, primary, then the two hue tolerances (compare the
    // golden bytes). So paper reads back as 2.0, primary as 4.5 and grey balance as 1.25.
    ChartBuilder::Tolerances tol{2.0, 2.5, 5.5, 4.5, 2.25, 1.25};
    for (const Expect& e : expects) {
        const StripLayout& l = layout(e.tag);
        SCOPED_TRACE(e.tag);
        const ChartBuilder::Result r = ChartBuilder::build(l, QStringLiteral("Test Profile"), tol, *transform, dir.path());
        ASSERT_TRUE(r.ok()) << r.detail.toStdString();
        EXPECT_EQ(QFileInfo(r.path).fileName(), r.fileName);

        ChartReader::Refusal why;
        const auto chart = ChartReader::parse(readFile(r.path), &why);
        ASSERT_TRUE(chart) << static_cast<int>(why);
        EXPECT_EQ(chart->family, e.family);
        EXPECT_EQ(chart->name, r.chartName);
        EXPECT_EQ(chart->patchesPerRow, l.patchesPerRow);
        EXPECT_EQ(chart->rows, l.rows);
        // The reader's indexes count from 0; the layout's numbers count from 1.
        EXPECT_EQ(chart->paperindex, l.paper - 1);
        EXPECT_EQ(chart->blackindex, l.black - 1);
        EXPECT_EQ(chart->primaryTolerance, 4.5f);
        EXPECT_EQ(chart->paperTolerance, 2.0f);
        // -1 marks QuorvanelOld, which has no grey block, so greyIndexes and greyDHTolerance are
        // dereferenced only for the others.
        if (e.greyFirstIndex >= 0) {
            EXPECT_EQ(chart->greyCount, l.greyCount);
            EXPECT_EQ(chart->greyIndexes->at(0), e.greyFirstIndex);
            EXPECT_EQ(*chart->greyDHTolerance, 1.25f);
        }
        for (int k = 0; k < l.patchCount(); ++k) {
            const auto& cmyk = l.patches[static_cast<size_t>(k)];
            const auto& p = chart->patches[static_cast<size_t>(k)];
            const Labvalue lab = ColourManager::calculatelabfromcmyk(cmyk[0], cmyk[1], cmyk[2], cmyk[3], *reference);
            ASSERT_EQ(p.cyan, cmyk[0]);
            ASSERT_EQ(p.black, cmyk[3]);
            ASSERT_EQ(p.L, static_cast<double>(lab.L)) << k;
            ASSERT_EQ(p.a, static_cast<double>(lab.a)) << k;
            ASSERT_EQ(p.b, static_cast<double>(lab.b)) << k;
        }
        // And through the application's reader into the shared state.
        ASSERT_TRUE(App::loadchartfromfolder(r.fileName, dir.path()));
        // loadchartfromfolder fills ColourManager's globals, so each pass overwrites what the
        // previous layout left there.
        EXPECT_EQ(ColourManager::targetname, r.chartName);
        EXPECT_EQ(ColourManager::numpatchesintarget, l.patchCount());
    }
}

TEST(ChartBuilder, AFailingTransformWritesNothingAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    FakeTransform good;
    const StripLayout& l = layout("FOGRA3");
    const auto first = ChartBuilder::build(l, QStringLiteral("Keep"), {}, good, dir.path());
    ASSERT_TRUE(first.ok());
    const QByteArray before = readFile(first.path);

    // Whether the failure starts at the first call or a later one, the build reports
    // TransformFailed with a reason and leaves the earlier file unchanged byte for byte.
    for (int failAt : {0, 40, 71}) {
        FakeTransform bad;
        bad.failAt = failAt;
        const auto r = ChartBuilder::build(l, QStringLiteral("Keep"), ChartBuilder::Tolerances{1, 1, 1, 1, 1, 1}, bad, dir.path());
        EXPECT_EQ(r.status, ChartBuilder::Status::TransformFailed) << failAt;
        EXPECT_FALSE(r.detail.isEmpty());
        EXPECT_EQ(readFile(first.path), before);
    }
    // The folder still holds only the first build's file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{first.fileName});
}

TEST(ChartBuilder, RebuildReplacesTheFileAndBadTargetsAreReported)
{
    QTemporaryDir dir;
    FakeTransform t;
    const StripLayout& l = layout("Quorvanel");
    const auto a = ChartBuilder::build(l, QStringLiteral("A.B"), {}, t, dir.path());
    // "A.B" and "A,B" map to the same file name, so this build, with tolerances of 9, overwrites
    // the first.
    const auto b = ChartBuilder::build(l, QStringLiteral("A,B"), ChartBuilder::Tolerances{9, 9, 9, 9, 9, 9}, t, dir.path());
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(a.path, b.path);
    const auto chart = ChartReader::parse(readFile(b.path));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->name, QStringLiteral("Quorvanel ISO - A,B"));
    EXPECT_EQ(chart->paperTolerance, 9.0f);

    // A folder that does not exist fails as WriteFailed.
    const auto missing = ChartBuilder::build(l, QStringLiteral("x"), {}, t, dir.filePath(QStringLiteral("no/such")));
    EXPECT_EQ(missing.status, ChartBuilder::Status::WriteFailed);

    // "Quorvanel ISO - " is 16 bytes, so 240 more make a 256-byte name, too long for the length
    // byte. The file count of 1 shows that neither failure wrote anything.
    const auto tooLong = ChartBuilder::build(l, QString(240, QLatin1Char('n')), {}, t, dir.path());
    EXPECT_EQ(tooLong.status, ChartBuilder::Status::NameTooLong);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
