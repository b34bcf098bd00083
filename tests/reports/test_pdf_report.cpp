// The PDF certification report: its file handling, font choice, page layout read back
// with poppler, and the positions of the diagram's marks.
#include "report_fixture.h"

#include "app_shell/app.h"
#include "app_shell/numberformat.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/platform.h"
#include "platform/safefile.h"
#include "font_files.h"
#include "poppler.h"
#include "reports/pdfreport.h"
#include "reports/textfitting.h"
#include "support/measured_chart.h"
#include "support/package_language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <map>
#include <random>

namespace CM = ColourManager;

namespace {

// The installed Liberation Sans regular face's file.
QString liberationSansFile()
{
    static const QString file = [] {
        for (const HostFont& f : DynapdfMBS::installedFonts())
            if (f.postScriptName == QLatin1String("LiberationSans"))
                return f.path;
        return QString();
    }();
    return file;
}

// A stubbed face, backed by a real file so that the report can be drawn with it. Without an
// embedding permission listed, the kit reads it from the file's own flags.
HostFont stubFont(const QString& family, const QString& ps, std::optional<bool> embeddable,
                  const QString& file = liberationSansFile())
{
    return {family, ps, 0, DynapdfMBS::BaseTrueType, embeddable, file, 0, QString()};
}

// Measures texts in a report face as the report measures them: on a document of the kit.
class Ruler {
public:
    explicit Ruler(const QString& face)
    {
        ok_ = dir_.isValid() && doc_.CreateNewPDF(dir_.filePath(QStringLiteral("ruler.pdf")))
              && doc_.SetFontEx(face, 0, 8, true, Languages::pdfencoding) == 0;
    }
    bool ok() const { return ok_; }
    double width(const QString& text, double size = 8)
    {
        doc_.ChangeFontSize(size);
        return doc_.GetTextWidth(text);
    }
    double space(double size = 8) { return width(QStringLiteral(" "), size); }

private:
    QTemporaryDir dir_;
    DynapdfMBS doc_;
    bool ok_ = false;
};

// The words of page 1 whose middle lies in the patch-table row at y (its band, y - 3 to y + 9)
// between x from and to, from left to right.
std::vector<Poppler::Word> rowWords(const std::vector<Poppler::Word>& words, int y, double from = 0, double to = 595)
{
    const double top = 842.0 - (y + 9);
    std::vector<Poppler::Word> row;
    for (const Poppler::Word& w : words) {
        const QPointF middle = w.box.center();
        if (w.page == 1 && middle.y() > top && middle.y() < top + 12 && middle.x() > from && middle.x() < to)
            row.push_back(w);
    }
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
    return row;
}

// The size in points a word of the report face was drawn at: its height against that of a
// word of the same face drawn at 8 points (poppler's word height is the face's, times the size).
double drawnSize(const Poppler::Word& w, double heightAt8)
{
    return 8 * w.box.height() / heightAt8;
}

// Each two words side by side on a row stand at least a space apart, the space measured at the
// larger of their drawn sizes: a reader and a text extractor see separate numbers.
void expectASpaceApart(const std::vector<Poppler::Word>& row, double heightAt8, Ruler& ruler)
{
    for (size_t k = 1; k < row.size(); ++k) {
        const Poppler::Word& a = row[k - 1];
        const Poppler::Word& b = row[k];
        const double space = ruler.space(std::max(drawnSize(a, heightAt8), drawnSize(b, heightAt8)));
        EXPECT_GE(b.box.left() - a.box.right(), space - 0.01)
            << "\"" << a.text.toStdString() << "\" and \"" << b.text.toStdString() << "\" are "
            << b.box.left() - a.box.right() << " points apart, a space is " << space;
    }
}

// The fitting rule as it first stood, kept here as the reference the faster search must agree
// with: every size tried upwards from the smallest until one does not fit.
double climbingFit(double start, int divisions, double room, const std::function<double(double)>& needed)
{
    if (start <= TextFitting::smallestSize || divisions < 1)
        return TextFitting::smallestSize;
    if (needed(start) <= room)
        return start;
    double fitted = TextFitting::smallestSize;
    for (double step = std::round(TextFitting::smallestSize * divisions) + 1;; ++step) {
        const double candidate = step / divisions;
        if (candidate >= start || !(needed(candidate) <= room))
            break;
        fitted = candidate;
    }
    return fitted;
}

// The rooms at which the fitted size changes for needed from start down: each width a size
// on the grid takes, and a little less.
std::vector<double> edgeRooms(double start, int divisions, const std::function<double(double)>& needed)
{
    std::vector<double> rooms;
    for (double step = std::round(TextFitting::smallestSize * divisions); step / divisions <= start; ++step)
        for (double room : {needed(step / divisions), needed(step / divisions) - 1.0 / 128})
            rooms.push_back(room);
    rooms.push_back(needed(start));
    std::sort(rooms.begin(), rooms.end());
    rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
    return rooms;
}

} // namespace

TEST_F(ReportTest, PageCountForEveryChartSize)
{
    for (int n = 0; n <= 92; ++n)
        EXPECT_EQ(PdfReport::pagecount(n), std::max(1, (n + 45) / 46)) << n;
}

TEST_F(ReportTest, DocumentIsA4WithItsInformationAndOnePagePer46Patches)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    for (auto [patches, pages] : {std::pair{0, 1}, {46, 1}, {47, 2}, {73, 2}}) {
        TestSupport::setMeasuredChart(patches);
        const QString file = writeReport(QStringLiteral("r%1.pdf").arg(patches));
        ASSERT_FALSE(file.isEmpty()) << patches << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Poppler::info(file, QStringLiteral("Pages")).toInt(), pages) << patches;
        EXPECT_EQ(Poppler::info(file, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
        EXPECT_EQ(Poppler::info(file, QStringLiteral("Creator")), QStringLiteral("Quorvanel"));
        EXPECT_EQ(Poppler::info(file, QStringLiteral("Title")), QStringLiteral("Quorvanel Certification PDF"));
        const QString all = Poppler::text(file);
        if (pages == 1) {
            EXPECT_TRUE(all.contains(QStringLiteral("Quorvanel ") + App::ShortVersion()));
            EXPECT_FALSE(all.contains(QStringLiteral(" of ")));
        } else {
            EXPECT_TRUE(all.contains(QStringLiteral("Quorvanel %1 page 1 of 2").arg(App::ShortVersion())));
            EXPECT_TRUE(all.contains(QStringLiteral("Quorvanel %1 page 2 of 2").arg(App::ShortVersion())));
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The report's texts are those of the package's language, which any user of the package may
// have switched; this user's stored code may name another one. The face follows the texts.
TEST_F(ReportTest, EveryFontIsEmbeddedAndTheFaceFollowsTheLanguageInForce)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    const struct {
        const char* package;   // the package's language
        const char* stored;    // this user's stored code
        const char* face;
    } cases[] = {
        {"en", "en", "LiberationSans"},
        {"zh_CN", "zh_CN", "WenQuanYiMicroHei"},
        {"zh_CN", "en", "WenQuanYiMicroHei"},   // another user switched the package to Chinese
        {"en", "zh_CN", "LiberationSans"},      // ... or back to English
    };
    // The words of the report a user whose stored code names the package's language writes,
    // by language: any other user of the package gets the same words in the same places.
    std::map<QString, std::vector<Poppler::Word>> ownUsers;
    for (const auto& c : cases) {
        const QString what = QStringLiteral("package %1, stored %2").arg(QLatin1String(c.package), QLatin1String(c.stored));
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(TestSupport::usePackageLanguage(env->resources(), QString::fromLatin1(c.package),
                                                    QString::fromLatin1(c.stored)));
        const QString file = writeReport(QStringLiteral("fonts-%1-%2.pdf").arg(QLatin1String(c.package), QLatin1String(c.stored)),
                                         QStringLiteral("Müller 作业"));
        ASSERT_FALSE(file.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Languages::pdffont, QString::fromLatin1(c.face));
        EXPECT_EQ(Languages::pdffontlatin, QStringLiteral("LiberationSans"));
        const auto fonts = Poppler::fonts(file);
        ASSERT_FALSE(fonts.empty());
        bool faceUsed = false;
        for (const auto& f : fonts) {
            EXPECT_TRUE(f.embedded) << f.name.toStdString();
            // An embedded subset is named with a six-letter tag: "ABCDEF+LiberationSans".
            faceUsed = faceUsed || f.name.section(QLatin1Char('+'), -1) == QLatin1String(c.face);
        }
        EXPECT_TRUE(faceUsed) << "the texts are drawn in " << c.face;
        const QString all = Poppler::text(file);
        EXPECT_TRUE(all.contains(Languages::getlang(Languages::lang_label_cyan())));
        EXPECT_TRUE(all.contains(QStringLiteral("Müller 作业")));

        const std::vector<Poppler::Word> words = Poppler::words(file);
        ASSERT_FALSE(words.empty());
        const QString package = QString::fromLatin1(c.package);
        if (package == QLatin1String(c.stored)) {
            ownUsers[package] = words;
            continue;
        }
        ASSERT_TRUE(ownUsers.count(package));
        const std::vector<Poppler::Word>& own = ownUsers[package];
        ASSERT_EQ(words.size(), own.size());
        // The words' boxes come from the face's widths: another face moves them.
        const auto differs = [](const Poppler::Word& a, const Poppler::Word& b) {
            return a.text != b.text || a.box != b.box || a.page != b.page;
        };
        const auto first = std::mismatch(words.begin(), words.end(), own.begin(),
                                          [&](const auto& a, const auto& b) { return !differs(a, b); });
        EXPECT_TRUE(first.first == words.end())
            << "\"" << first.first->text.toStdString() << "\" stands at " << first.first->box.x() << ","
            << first.first->box.y() << " width " << first.first->box.width() << ", in the report of "
            << c.package << "'s own users at " << first.second->box.x() << "," << first.second->box.y()
            << " width " << first.second->box.width();
    }
}

TEST_F(ReportTest, TextsStandAtTheirPositionsAndNamesComeBackIntact)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    CM::companyname = QStringLiteral("Société Ünïcode");
    CM::currentprinter = QStringLiteral("打样机 1");
    auto& m = *CM::colours;
    m.L[0] = 52.456;
    m.a[0] = -3.1;
    m.b[0] = 0;
    const QString file = writeReport(QStringLiteral("positions.pdf"), QStringLiteral("Müller 作业"));
    ASSERT_FALSE(file.isEmpty());
    const auto words = Poppler::words(file);
    auto find = [&](const QString& w) -> std::vector<QRectF> {
        std::vector<QRectF> out;
        for (const auto& x : words)
            if (x.text == w)
                out.push_back(x.box);
        return out;
    };
    auto topOf = [](int boxY, int height) { return 842.0 - (boxY + height); };

    // Title centred on x 308 (box 10 to 606).
    const auto quorvanel = find(QStringLiteral("Quorvanel"));
    const auto certification = find(QStringLiteral("Certification"));
    ASSERT_FALSE(quorvanel.empty());
    ASSERT_FALSE(certification.empty());
    EXPECT_NEAR((quorvanel.front().left() + certification.front().right()) / 2, 308, 1);
    EXPECT_NEAR(quorvanel.front().top(), topOf(806, 24), 1.5);

    // "Job name : " at x 20, the job name at x 80.
    const auto job = find(QStringLiteral("Job"));
    ASSERT_FALSE(job.empty());
    EXPECT_NEAR(job.front().left(), 20, 1);
    EXPECT_NEAR(job.front().top(), topOf(774, 12), 1);
    const auto mueller = find(QStringLiteral("Müller"));
    ASSERT_EQ(mueller.size(), 1u);
    EXPECT_NEAR(mueller.front().left(), 80, 1);
    const QString all = Poppler::text(file);
    EXPECT_TRUE(all.contains(QStringLiteral("Müller 作业")));
    EXPECT_TRUE(all.contains(QStringLiteral("Société Ünïcode")));
    EXPECT_TRUE(all.contains(QStringLiteral("打样机 1")));

    // The cyan row's ∆E value ends at x 101: "1.01" (patch 1), its tolerance at 135.
    const auto cyanDE = find(QStringLiteral("1.01"));
    ASSERT_FALSE(cyanDE.empty());
    EXPECT_NEAR(cyanDE.front().right(), 101, 1);
    EXPECT_NEAR(cyanDE.front().top(), topOf(690, 12), 1);

    // Patch rows: the first at y 568 and the 46th at y 28; Lab values with "-0.00".
    const auto first = find(QStringLiteral("52.46"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first.front().top(), topOf(568, 8), 1);
    EXPECT_NEAR(first.front().right(), 391, 1);
    EXPECT_FALSE(find(QStringLiteral("-3.10")).empty());
    const auto last = find(QStringLiteral("1.45")); // ∆E of patch 45, the page's 46th row
    ASSERT_FALSE(last.empty());
    EXPECT_NEAR(last.back().top(), topOf(28, 8), 1);
    EXPECT_NEAR(last.back().right(), 551, 1);
}

// Every cell of the patch table holds its value whole on one line within its box and its row,
// a space clear of the value beside it: chart values too wide for that at the row's size are
// drawn smaller, a value that fits stands as it always has, and a Lab value too long for its
// cell even at the smallest size ends in "…" there. Nothing reaches into the next row, whose
// cells hold their own values.
TEST_F(ReportTest, EveryPatchTableCellHoldsItsValueOnOneLineInItsRow)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    auto& t = *CM::targetcolours;
    const double values[] = {33.33333, 100.5, 1e308, 100};
    const QString texts[] = {QStringLiteral("33.33333"), QStringLiteral("100.5"), QStringLiteral("1e+308"),
                             QStringLiteral("100")};
    for (int i = 0; i < 4; ++i) {   // each value in each column, on rows 1 to 4
        t.cyan[i] = values[i % 4];
        t.magenta[i] = values[(i + 1) % 4];
        t.yellow[i] = values[(i + 2) % 4];
        t.black[i] = values[(i + 3) % 4];
    }
    t.L[4] = 1e308;
    const QString file = writeReport(QStringLiteral("cells.pdf"));
    ASSERT_FALSE(file.isEmpty());
    const auto words = Poppler::words(file);
    Ruler ruler(Languages::pdffont);
    ASSERT_TRUE(ruler.ok());

    // The words in the box x to x + width + 1 of the row of patch i.
    const auto inCell = [&](int i, int x, int width) {
        const double bandTop = 842.0 - (568 - 12 * i + 9);   // the row's band, 12 points high
        std::vector<Poppler::Word> found = rowWords(words, 568 - 12 * i, x, x + width + 1);
        for (const auto& w : found) {
            EXPECT_GE(w.box.left(), x - 0.1) << w.text.toStdString();
            EXPECT_NEAR(w.box.right(), x + width + 1, 0.1) << w.text.toStdString();
            EXPECT_GE(w.box.top(), bandTop) << w.text.toStdString();
            EXPECT_LE(w.box.bottom(), bandTop + 12) << w.text.toStdString();
        }
        return found;
    };
    const auto labOfRow = [&](int i) {   // the reference L, at the row's size
        const auto found = inCell(i, 150, 40);
        return found.size() == 1 ? found.front().box : QRectF();
    };
    for (int i = 0; i < 4; ++i) {
        const QRectF line = labOfRow(i);
        ASSERT_FALSE(line.isEmpty()) << i;
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE("row " + std::to_string(i) + ", column " + std::to_string(column));
            const int value = (i + column) % 4;
            const auto found = inCell(i, 40 + 20 * column, 20);
            ASSERT_EQ(found.size(), 1u);
            const QRectF box = found.front().box;
            EXPECT_EQ(found.front().text, texts[value]);
            if (texts[value] == QLatin1String("100")) {   // fits with a space to spare: at the row's size
                EXPECT_NEAR(box.top(), line.top(), 0.01);
                EXPECT_NEAR(box.height(), line.height(), 0.01);
            } else {   // smaller, on the row's line
                EXPECT_GT(box.top(), line.top() + 0.1);
                EXPECT_LE(box.bottom(), line.bottom());
            }
        }
        // The four values and the three things that follow them on the row (its Lab values) a
        // space apart; the first value a space clear of where a cell to its left would end.
        const std::vector<Poppler::Word> row = rowWords(words, 568 - 12 * i, 40, 271);
        ASSERT_EQ(row.size(), 7u);
        expectASpaceApart(row, line.height(), ruler);
        EXPECT_GE(row.front().box.left() - 41, ruler.space(drawnSize(row.front(), line.height())) - 0.01);
    }
    const auto cut = inCell(4, 150, 40);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(cut.front().text.startsWith(QStringLiteral("1000"))) << cut.front().text.toStdString();
    EXPECT_TRUE(cut.front().text.endsWith(QStringLiteral("…"))) << cut.front().text.toStdString();
    const QString next[] = {QStringLiteral("40"), QStringLiteral("100"), QStringLiteral("59"), QStringLiteral("20")};
    for (int column = 0; column < 4; ++column) {
        const auto found = inCell(4, 40 + 20 * column, 20);
        ASSERT_EQ(found.size(), 1u) << column;
        EXPECT_EQ(found.front().text, next[column]);
    }
    // Whole in the document's text, four times each.
    const QString all = Poppler::text(file);
    for (int value = 0; value < 3; ++value)
        EXPECT_EQ(all.count(texts[value]), 4) << texts[value].toStdString();
}

// The report in each face it draws with, with values and texts whose widths, measured in that
// face, lie within a point either side of the edge of their box or room: the patch table's
// CMYK values (box 21 points, room a space less than 20), its Lab, ∆H and ∆E values (box 41,
// room a space less than 40), and the document block's values through the fitting rule (the
// proofer's own box of 101 points, the job's and the company's room up to the diagram). Each
// stands whole on one line in its box and its row, a space (at its drawn size) clear of its
// neighbours.
TEST_F(ReportTest, ValuesAtTheEdgeOfTheirRoomStayWholeAndApartInEveryFace)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    std::vector<HostFont> withoutLiberation = DynapdfMBS::installedFonts();
    std::erase_if(withoutLiberation, [](const HostFont& f) { return f.family == QLatin1String("Liberation Sans"); });
    const struct {
        const char* what;
        const char* language;
        bool liberationInstalled;
    } faces[] = {{"Liberation Sans", "en", true}, {"WenQuanYi Micro Hei", "zh_CN", true}, {"the fallback", "en", false}};
    // Candidates of many widths; the ones whose widths lie near an edge in a face are taken for it.
    const std::vector<double> cmykCandidates = {1e-05, 1.5e-05, -1e-05, 1e-06, 1e+07, 12.34, 33.33, 3.125, 100.5,
                                                99.99999, 33.33333, 0.001, 1, 12, 123, 1234, 12345, 1.5, 12.5,
                                                123.5, 1.25, 12.25, 1.125, -1, -12, -123, -1.5, -12.5, -1.25};
    std::vector<double> labCandidates;
    for (double magnitude = 1; magnitude < 1e9; magnitude *= 10)
        for (double v : {magnitude + 0.25, -(magnitude + 0.25), 2.5 * magnitude + 0.25})
            labCandidates.push_back(v);
    const QString keep = qEnvironmentVariable("QV_KEEP_REPORT_PDF");   // a folder to look at them in

    for (const auto& face : faces) {
        SCOPED_TRACE(face.what);
        DynapdfMBS::hostFontsHandler = nullptr;
        if (!face.liberationInstalled)
            DynapdfMBS::hostFontsHandler = [&withoutLiberation] { return withoutLiberation; };
        ASSERT_TRUE(TestSupport::usePackageLanguage(env->resources(), QString::fromLatin1(face.language),
                                                    QString::fromLatin1(face.language)));
        CM::useiso126477 = true;
        CM::chartisocompatible = true;
        DynaPDFMBS_zarnet chooser;   // the faces the report takes
        chooser.EnumHostFontsEx();
        ASSERT_TRUE(PdfReport::choosefonts(chooser));
        if (!face.liberationInstalled) {
            ASSERT_NE(Languages::pdffont, QStringLiteral("LiberationSans"));
        }
        Ruler ruler(Languages::pdffont);
        ASSERT_TRUE(ruler.ok()) << Languages::pdffont.toStdString();

        // The values near an edge: within a point either side of the box (the old measure of a
        // fit) or of the room (the box less the shared point and a space).
        const auto near = [&](const std::vector<double>& candidates, int width, const char16_t* mask) {
            std::vector<double> taken;
            int nearBox = 0, nearRoom = 0;
            for (double v : candidates) {
                const double w = ruler.width(mask ? NumberFormat::format(v, mask) : NumberFormat::plain(v));
                const bool box = std::abs(w - (width + 1)) <= 1;
                const bool room = std::abs(w - (width - ruler.space())) <= 1;
                nearBox += box;
                nearRoom += room;
                if (box || room)
                    taken.push_back(v);
            }
            EXPECT_GE(nearBox + nearRoom, 2) << width;
            return taken;
        };
        const std::vector<double> cmyk = near(cmykCandidates, 20, nullptr);
        const std::vector<double> lab = near(labCandidates, 40, u"-0.00");
        ASSERT_FALSE(cmyk.empty());
        ASSERT_FALSE(lab.empty());

        // Texts of the document block near their edges, below and above: a text of digits,
        // points and dashes found by measuring, ending in "1e-05".
        const auto textNear = [&](double edge, bool below, bool plusSpace) {
            const QString digits = QStringLiteral("3141592653589793238462643383279502884197169399375105820974944592307816");
            const QString end = QStringLiteral("1e-05");
            const double plus = plusSpace ? ruler.space() : 0;
            for (int n = 0; n <= digits.size(); ++n) {
                if (ruler.width(digits.left(n) + end) + plus > edge + 1)
                    break;
                if (ruler.width(digits.left(n) + QStringLiteral(".....-----") + end) + plus <= edge - 1)
                    continue;
                for (int points = 0; points < 6; ++points)
                    for (int dashes = 0; dashes < 6; ++dashes) {
                        const QString t = digits.left(n) + QString(points, QLatin1Char('.'))
                                          + QString(dashes, QLatin1Char('-')) + end;
                        const double w = ruler.width(t) + plus;
                        if (below ? (w <= edge && w > edge - 1) : (w > edge && w <= edge + 1))
                            return t;
                    }
            }
            return QString();
        };

        for (bool below : {true, false}) {
            SCOPED_TRACE(below ? "below the edges" : "above the edges");
            auto& t = *CM::targetcolours;
            auto& m = *CM::colours;
            for (int i = 0; i < 46; ++i) {
                t.cyan[i] = cmyk[i % cmyk.size()];
                t.magenta[i] = cmyk[(i + 1) % cmyk.size()];
                t.yellow[i] = cmyk[(i + 2) % cmyk.size()];
                t.black[i] = cmyk[(i + 3) % cmyk.size()];
                t.L[i] = lab[i % lab.size()];
                m.L[i] = lab[(i + 1) % lab.size()];
                m.deltaH[i] = lab[(i + 2) % lab.size()];
                m.deltaE[i] = lab[(i + 3) % lab.size()];
            }
            const QString job = textNear(240, below, true);
            CM::companyname = textNear(240, !below, true);
            CM::currentprinter = textNear(101, below, false);
            ASSERT_FALSE(job.isEmpty() || CM::companyname.isEmpty() || CM::currentprinter.isEmpty());
            const QString name = QStringLiteral("edges-%1-%2.pdf")
                                     .arg(QString::fromLatin1(face.liberationInstalled ? face.language : "fallback"),
                                          below ? QStringLiteral("below") : QStringLiteral("above"));
            const QString file = writeReport(name, job);
            ASSERT_FALSE(file.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            if (!keep.isEmpty())
                QFile::copy(file, keep + QLatin1Char('/') + name);
            const std::vector<Poppler::Word> words = Poppler::words(file);

            // The patch table: each value alone in its cell, whole, ending on the cell's right
            // edge, within its row; the row's values a space apart.
            for (int i = 0; i < 46; ++i) {
                SCOPED_TRACE("row " + std::to_string(i + 1));
                const int y = 568 - 12 * i;
                const std::vector<Poppler::Word> reference = rowWords(words, y, 190, 231);   // a, at 8 points
                ASSERT_EQ(reference.size(), 1u);
                const double heightAt8 = reference.front().box.height();
                const struct {
                    int x, width;
                    QString text;
                } cells[] = {
                    {40, 20, NumberFormat::plain(t.cyan[i])},
                    {60, 20, NumberFormat::plain(t.magenta[i])},
                    {80, 20, NumberFormat::plain(t.yellow[i])},
                    {100, 20, NumberFormat::plain(t.black[i])},
                    {150, 40, NumberFormat::format(t.L[i], u"-0.00")},
                    {350, 40, NumberFormat::format(m.L[i], u"-0.00")},
                    {470, 40, NumberFormat::format(m.deltaH[i], u"0.00")},
                    {510, 40, NumberFormat::format(m.deltaE[i], u"0.00")},
                };
                for (const auto& c : cells) {
                    const std::vector<Poppler::Word> found = rowWords(words, y, c.x, c.x + c.width + 1);
                    ASSERT_EQ(found.size(), 1u) << "the cell at x " << c.x << " holding " << c.text.toStdString();
                    const Poppler::Word& w = found.front();
                    EXPECT_EQ(w.text.toStdString(), c.text.toStdString());
                    EXPECT_GE(w.box.left(), c.x) << w.text.toStdString();
                    EXPECT_NEAR(w.box.right(), c.x + c.width + 1, 0.05) << w.text.toStdString();
                    EXPECT_GE(w.box.top(), 842.0 - (y + 9)) << w.text.toStdString();
                    EXPECT_LE(w.box.bottom(), 842.0 - (y - 3)) << w.text.toStdString();
                    EXPECT_LE(drawnSize(w, heightAt8), 8.01) << w.text.toStdString();
                }
                expectASpaceApart(rowWords(words, y, 40, 560), heightAt8, ruler);
            }

            // The document block: each value whole on its own row from x 80, a space clear of
            // its label and of the diagram at x 320.
            const struct {
                int y;
                QString value;
            } lines[] = {{774, job}, {762, CM::companyname}, {750, CM::currentprinter}};
            for (const auto& line : lines) {
                SCOPED_TRACE(line.value.toStdString());
                const double top = 842.0 - (line.y + 12);
                std::vector<Poppler::Word> label, value;
                for (const Poppler::Word& w : words)
                    if (w.page == 1 && w.box.center().y() > top && w.box.center().y() < top + 12
                        && w.box.left() < PdfReport::diagramLeft)   // the diagram's own texts aside
                        (w.box.left() < 79 ? label : value).push_back(w);
                ASSERT_FALSE(label.empty());
                ASSERT_EQ(value.size(), 1u);
                const Poppler::Word& v = value.front();
                EXPECT_EQ(v.text.toStdString(), line.value.toStdString());
                EXPECT_NEAR(v.box.left(), 80, 0.05);
                EXPECT_GE(v.box.top(), top - 0.01);
                EXPECT_LE(v.box.bottom(), top + 12.01);
                const double heightAt8 = label.front().box.height();
                const double space = ruler.space(drawnSize(v, heightAt8));
                EXPECT_LE(v.box.right() + space, PdfReport::diagramLeft + 0.01);
                for (const Poppler::Word& l : label)
                    EXPECT_LE(l.box.right() + ruler.space(), v.box.left() + 0.01) << l.text.toStdString();
            }
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReportTest, PageTextsFollowIsoModeMethodAndDateFormat)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    struct Case {
        bool iso;
        const char* method;
        int dateformat;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    } cases[] = {
        {true, "deab", 0, {"∆E76(ab)", "∆H", "Date / Time :", "Grey Balance"}, {"∆E 2000", "Date :"}},
        {false, "DE2000", 1, {"∆E 2000", "Date :"}, {"∆H", "Date / Time"}},
        {false, "deab", 2, {"∆E76(ab)", "Friday"}, {"∆H", "Date"}},
    };
    for (const Case& c : cases) {
        CM::chartisocompatible = c.iso;
        CM::demethod = QString::fromLatin1(c.method);
        App::dateformat = c.dateformat;
        const QString file = writeReport(QStringLiteral("texts.pdf"));
        ASSERT_FALSE(file.isEmpty());
        const QString all = Poppler::text(file);
        for (const char* s : c.present)
            EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << c.method << " " << s;
        for (const char* s : c.absent)
            EXPECT_FALSE(all.contains(QString::fromUtf8(s))) << c.method << " " << s;
        EXPECT_EQ(all.count(QStringLiteral("Measured Tolerance")), c.iso ? 2 : 1) << c.method;
    }
}

namespace {

// The factory chart, measured near its reference values.
void measureTheFactoryChart()
{
    ASSERT_TRUE(App::loadchartfromfolder(QStringLiteral("Quorvanel ISO - ISO Coated v2 (ECI).vqk"),
                                         qEnvironmentVariable("QV_PACKAGE_DIR") + QStringLiteral("/Resources/Charts")));
    auto& t = *CM::targetcolours;
    auto& m = *CM::colours;
    for (int i = 0; i < CM::numpatchesintarget; ++i) {
        m.L.at(i) = t.L.at(i) + 0.37 * (i % 5);
        m.a.at(i) = t.a.at(i) - 0.21 * (i % 3);
        m.b.at(i) = t.b.at(i) + 0.55 * (i % 4);
        m.active.at(i) = true;
    }
    ASSERT_TRUE(CM::recalculatede());
    CM::finished = true;
}

// A measured chart whose values and names are too long for their room at the row's size.
void measureAChartOfManyDigitValues()
{
    TestSupport::setMeasuredChart(73);
    const double values[] = {33.33333, 1e308, -1e308, 99.99999, 12345.678, -123.4567, 1e-05, 100.5, 7};
    auto& t = *CM::targetcolours;
    auto& m = *CM::colours;
    for (int i = 0; i < 73; ++i) {
        const auto v = [&](int k) { return values[(i + k) % std::size(values)]; };
        t.cyan[i] = v(0);
        t.magenta[i] = v(1);
        t.yellow[i] = v(2);
        t.black[i] = v(3);
        t.L[i] = v(4);
        t.a[i] = v(5);
        t.b[i] = v(6);
        m.L[i] = v(7);
        m.a[i] = v(8);
        m.b[i] = v(0) / 3;
        m.deltaE[i] = v(1) / 7;
        m.deltaH[i] = v(2) / 9;
    }
    CM::companyname = QStringLiteral("Société Ünïcode d'impression et de reproduction 打样 3.14159265358979");
    CM::currentprinter = QStringLiteral("Proofer 33.33333333 with a long name");
}

// The charts the report-wide comparisons draw, each with the job name it is printed for.
struct ComparedChart {
    const char* what;
    void (*measure)();
    QString job;
};
const ComparedChart comparedCharts[] = {
    {"the factory chart", measureTheFactoryChart, QStringLiteral("Job 1")},
    {"a chart of many-digit values", measureAChartOfManyDigitValues,
     QStringLiteral("A job name long enough to be drawn smaller than its row 1234567890 Müller 作业")},
};

// Runs compare for the report in English, Italian and Chinese on each compared chart, measured;
// stops at the first fatal failure.
void forEachComparedReport(const QString& resources, const std::function<void(const char*, const ComparedChart&)>& compare)
{
    for (const char* language : {"en", "it", "zh_CN"})
        for (const ComparedChart& chart : comparedCharts) {
            SCOPED_TRACE(std::string(language) + ", " + chart.what);
            ASSERT_TRUE(TestSupport::usePackageLanguage(resources, QString::fromLatin1(language), QString::fromLatin1(language)));
            chart.measure();
            if (::testing::Test::HasFatalFailure())
                return;
            compare(language, chart);
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

} // namespace

// The report draws every text at the size and place the climbing rule gives it: its words
// stand in the same boxes whether the fits are searched for or climbed to, in English, Italian
// and Chinese, on the factory chart measured near its reference and on a chart whose values
// and names are too long for their room at the row's size.
TEST_F(ReportTest, FittedTextsStandWhereTheClimbingRulePutsThem)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    int fits = 0;        // fits made by the climb
    int smaller = 0;     // ... of them below the size they started from
    const auto climbNoMore = qScopeGuard([] { TextFitting::ruleHandler = nullptr; });
    const ComparedChart* charts = comparedCharts;
    forEachComparedReport(env->resources(), [&](const char* language, const ComparedChart& chart) {
        TextFitting::ruleHandler = [&](double start, int divisions, double room, const std::function<double(double)>& needed) {
            const double size = climbingFit(start, divisions, room, needed);
            ++fits;
            smaller += size < start;
            return size;
        };
        const QString climbed =
            writeReport(QStringLiteral("climbed-%1-%2.pdf").arg(QLatin1String(language)).arg(&chart - charts), chart.job);
        TextFitting::ruleHandler = nullptr;
        const QString searched =
            writeReport(QStringLiteral("searched-%1-%2.pdf").arg(QLatin1String(language)).arg(&chart - charts), chart.job);
        ASSERT_FALSE(climbed.isEmpty() || searched.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

        const std::vector<Poppler::Word> expected = Poppler::words(climbed);
        const std::vector<Poppler::Word> found = Poppler::words(searched);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(found.size(), expected.size());
        for (size_t i = 0; i < std::min(found.size(), expected.size()); ++i) {
            const Poppler::Word& a = found[i];
            const Poppler::Word& b = expected[i];
            if (a.text != b.text || a.box != b.box || a.page != b.page) {
                ADD_FAILURE() << "word " << i << " \"" << a.text.toStdString() << "\" on page " << a.page << " at "
                              << a.box.x() << "," << a.box.y() << " size " << a.box.width() << "x" << a.box.height()
                              << "; the climb drew \"" << b.text.toStdString() << "\" on page " << b.page << " at "
                              << b.box.x() << "," << b.box.y() << " size " << b.box.width() << "x" << b.box.height();
                break;
            }
        }
    });
    EXPECT_GT(smaller, 100) << "of " << fits << " fits";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

// The report is the document Qt writes when it lays every text out in its box and draws the
// diagram picture itself, byte for byte (its date aside), though the kit draws a line of one
// text at its origin and the picture from its kept stream: in English, Italian and Chinese, on
// the factory chart and on a chart of many-digit values, and for a report made after another.
TEST_F(ReportTest, TheReportIsTheDocumentQtWritesWhenItLaysOutEveryTextAndDrawsThePicture)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    const auto plainAgain = qScopeGuard([] {
        DynapdfMBS::drawLinesAtOrigin = true;
        DynapdfMBS::keepPictureStreams = true;
    });
    forEachComparedReport(env->resources(), [&](const char* language, const ComparedChart& chart) {
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(language)).arg(&chart - comparedCharts);
        DynapdfMBS::drawLinesAtOrigin = false;
        DynapdfMBS::keepPictureStreams = false;
        const QString byQt = writeReport(QStringLiteral("qt-") + name + QStringLiteral(".pdf"), chart.job);
        DynapdfMBS::drawLinesAtOrigin = true;
        DynapdfMBS::keepPictureStreams = true;
        const QString byKit = writeReport(QStringLiteral("kit-") + name + QStringLiteral(".pdf"), chart.job);
        ASSERT_FALSE(byQt.isEmpty() || byKit.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        const QByteArray expected = Poppler::bytesWithoutDate(byQt);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Poppler::firstDifference(Poppler::bytesWithoutDate(byKit), expected).toStdString(), "");
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(ReportTest, FailedCriterionIsDrawnInRed)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    CM::magentadepassed = false;
    CM::passed = false;
    const QString file = writeReport(QStringLiteral("red.pdf"));
    ASSERT_FALSE(file.isEmpty());
    const QString png = path(QStringLiteral("red"));
    Poppler::run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                                              QStringLiteral("-singlefile"), file, png});
    QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    auto redPixels = [&](int boxY) {
        int red = 0;
        for (int x = 40; x < 175; ++x)
            for (int y = 842 - (boxY + 12); y < 842 - boxY; ++y) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    EXPECT_EQ(redPixels(690), 0) << "cyan passed";
    EXPECT_GT(redPixels(678), 10) << "magenta failed";
    EXPECT_EQ(redPixels(666), 0) << "the next row is black again";
}

TEST_F(ReportTest, DiagramPictureIsEmbeddedWithoutLossyCompression)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString file = writeReport();
    ASSERT_FALSE(file.isEmpty());
    const QStringList rows =
        Poppler::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << "one picture";
    const QStringList f = rows[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_GT(f.size(), 8);
    EXPECT_EQ(f[3], QStringLiteral("360"));
    EXPECT_EQ(f[8], QStringLiteral("image")) << "not jpeg";
}

TEST_F(ReportTest, MissingDiagramPictureIsReportedAndThePageGoesOn)
{
    QFile::remove(env->resources() + QStringLiteral("/Labdiagram.tif"));
    const QString file = writeReport();
    EXPECT_FALSE(file.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Labdiagram.tif")));
}

TEST_F(ReportTest, FontChoiceFromAStubbedFontList)
{
    // Liberation Sans with flags that forbid embedding.
    QFile source(liberationSansFile());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray restrictedBytes = FontFiles::withFsType(source.readAll(), 0x0002);
    ASSERT_FALSE(restrictedBytes.isEmpty());
    const QString restricted = path(QStringLiteral("restricted.ttf"));
    QFile r(restricted);
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    ASSERT_EQ(r.write(restrictedBytes), restrictedBytes.size());
    r.close();

    // Texts of no stored folder, such as an older translation: the stored code stands for them.
    const QString ownTexts = path(QStringLiteral("own-texts.json"));
    QFile own(ownTexts);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("{\"Languages.lang_label_cyan\": \"\u9752\u8272\"}");
    own.close();

    struct Case {
        const char* what;
        const char* package;       // the package's language; "": no texts, "own": texts of no stored folder
        const char* langcode;      // this user's stored code
        std::vector<HostFont> fonts;
        const char* pdffont;       // nullptr: the font message, no file
        const char* pdffontlatin;
        const char* latinBefore = "";
    } cases[] = {
        {"Chinese in force without a Chinese candidate", "zh_CN", "en",
         {stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)}, nullptr,
         "LiberationSans"},
        {"texts of no stored folder under the stored code zh_TW, without a Chinese candidate", "own", "zh_TW",
         {stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)}, nullptr,
         "LiberationSans"},
        {"only Verdana among the Latin candidates", "", "en",
         {stubFont(QStringLiteral("Other"), QStringLiteral("Other-Regular"), true),
          stubFont(QStringLiteral("Verdana"), QStringLiteral("Verdana"), true)},
         "Verdana", "Verdana"},
        {"a font that may not be embedded is never chosen", "", "en",
         {stubFont(QStringLiteral("Arial"), QStringLiteral("ArialMT"), false),
          stubFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), true)},
         "Helvetica", "Helvetica"},
        {"a face whose own flags forbid embedding is never chosen", "", "en",
         {stubFont(QStringLiteral("Arial"), QStringLiteral("ArialMT"), std::nullopt, restricted),
          stubFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), std::nullopt)},
         "Helvetica", "Helvetica"},
        {"the Chinese candidates in their order", "zh_CN", "en",
         {stubFont(QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYiMicroHei"), true),
          stubFont(QStringLiteral("STHeiti"), QStringLiteral("STHeitiSC-Medium"), true),
          stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)},
         "STHeiti", "LiberationSans"},
        {"texts of no stored folder under a Chinese stored code in any letter case", "own", "ZH_cn",
         {stubFont(QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYiMicroHei"), true),
          stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)},
         "WenQuanYiMicroHei", "LiberationSans"},
        {"a Chinese stored code with no texts loaded: the English texts are in force", "", "zh_CN",
         {stubFont(QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYiMicroHei"), true),
          stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)},
         "LiberationSans", "LiberationSans"},
        {"the English package under a Chinese stored code", "en", "zh_CN",
         {stubFont(QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYiMicroHei"), true),
          stubFont(QStringLiteral("Liberation Sans"), QStringLiteral("LiberationSans"), true)},
         "LiberationSans", "LiberationSans"},
        {"nothing usable", "", "en", {stubFont(QStringLiteral("Arial"), QStringLiteral("ArialMT"), false)}, nullptr,
         ""},
        {"a Latin font found before but no longer installed", "", "en",
         {stubFont(QStringLiteral("Other"), QStringLiteral("Other-Regular"), true)}, nullptr, "Helvetica",
         "Helvetica"},
        {"a Latin font found before and still installed", "", "en",
         {stubFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), true)}, "Helvetica", "Helvetica",
         "Helvetica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        opened.clear();
        DynapdfMBS::hostFontsHandler = [&c] { return c.fonts; };
        const QString package = QString::fromLatin1(c.package);
        if (package.isEmpty())
            Languages::clearTexts();
        else if (package == QLatin1String("own"))
            ASSERT_TRUE(Languages::loadTextsFile(ownTexts));
        else
            ASSERT_TRUE(TestSupport::usePackageLanguage(env->resources(), package, QString()));
        Languages::langcode = QString::fromLatin1(c.langcode);
        Languages::pdffontlatin = QString::fromLatin1(c.latinBefore);
        const QString target = path(QStringLiteral("fonts.pdf"));
        QFile::remove(target);
        const QString file = writeReport(QStringLiteral("fonts.pdf"));
        EXPECT_EQ(Languages::pdffontlatin, QString::fromLatin1(c.pdffontlatin));
        if (c.pdffont) {
            EXPECT_EQ(Languages::pdffont, QString::fromLatin1(c.pdffont));
            EXPECT_EQ(file, target);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        } else {
            if (!*c.latinBefore) {
                EXPECT_TRUE(Languages::pdffont.isEmpty());
            }
            EXPECT_EQ(messages, QStringList{Languages::lang_msgbox_fontnotfindforpdf()}); // in the language in force
            EXPECT_FALSE(QFile::exists(target)) << "no file is created";
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

TEST_F(ReportTest, FailuresLeaveAnExistingReportByteIdenticalAndOpenNothing)
{
    const QString target = path(QStringLiteral("kept.pdf"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 an earlier report");
    f.close();

    // No usable font.
    DynapdfMBS::hostFontsHandler = [] { return std::vector<HostFont>{}; };
    EXPECT_TRUE(writeReport(QStringLiteral("kept.pdf")).isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot find Font whilst generating PDF")});
    DynapdfMBS::hostFontsHandler = nullptr;

    // The disk fills up while the file is written, in Italian: one message in the interface
    // language, naming the file and the system's reason once each.
    messages.clear();
    ASSERT_TRUE(TestSupport::usePackageLanguage(env->resources(), QStringLiteral("it"), QStringLiteral("it")));
    TestSupport::failWritesTo([](const QString&) { return true; });
    EXPECT_TRUE(writeReport(QStringLiteral("kept.pdf")).isEmpty());
    SafeFile::systemCalls = {};
    const QString reason = qt_error_string(ENOSPC);
    EXPECT_EQ(messages.join(QLatin1Char('|')).toStdString(),
              (QStringLiteral("Errore nella creazione del PDF\r") + target + QStringLiteral(": ") + reason).toStdString());
    EXPECT_EQ(messages.value(0).count(target), 1);
    EXPECT_EQ(messages.value(0).count(reason), 1);

    EXPECT_EQ(TestSupport::readFile(target), QByteArray("%PDF-1.4 an earlier report"));
    EXPECT_TRUE(opened.isEmpty());
}

// Killed while writing a report over an earlier one, in a folder the user chose or in the
// program's own folder, the program leaves the earlier report whole. Killed in the middle of
// the write, it leaves nothing beside it; killed once the new report has its marked
// temporary name, just before the rename, that temporary is left (where no start-up looks),
// and the next save of the same report removes it. A user's files of similar names stay.
TEST_F(ReportTest, AKillDuringTheSaveLeavesOnlyTheEarlierReport)
{
    // The child of the kill is a fork of this process, so that it sees this test's folders.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString name = QStringLiteral("Job 1 - Quorvanel report.pdf");
    const QStringList usersOwn = {QStringLiteral(".Job 1 - Quorvanel report.pdf.quorvanel-tmp-Ab12Cd7"),
                                  QStringLiteral("Job 1 - Quorvanel report.pdf.quorvanel-tmp-Ab12Cd")};
    const QStringList kept = {usersOwn.at(0), name, usersOwn.at(1)};   // as a folder lists them
    const QString documents = path(QStringLiteral("Documents"));
    for (const QString& folder : {documents, env->userFolder()}) {
        for (const bool beforeRename : {false, true}) {
            SCOPED_TRACE(folder.toStdString() + (beforeRename ? " before the rename" : " in the write"));
            ASSERT_TRUE(QDir().mkpath(folder));
            for (const QString& f : TestSupport::entries(folder))
                QFile::remove(folder + QLatin1Char('/') + f);
            const QString target = folder + QLatin1Char('/') + name;
            const QByteArray earlier("%PDF-1.4 an earlier report");
            for (const QString& f : kept) {
                QFile file(folder + QLatin1Char('/') + f);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                ASSERT_EQ(file.write(earlier), earlier.size());
            }
            answer = target;
            ColourManager::jobname = QStringLiteral("Job 1");
            EXPECT_EXIT(
                {
                    if (beforeRename) {
                        SafeFile::systemCalls.rename = [](const QString& p, const char* from, const char* to) {
                            if (p.endsWith(QStringLiteral(".pdf")))
                                std::raise(SIGKILL);
                            return ::rename(from, to);
                        };
                    } else {
                        // Killed once half of the report's bytes are written.
                        SafeFile::systemCalls.write = [](const QString& p, int fd, const void* data, size_t size) {
                            if (p.endsWith(QStringLiteral(".pdf")) && ::write(fd, data, size / 2) >= 0)
                                std::raise(SIGKILL);
                            return ::write(fd, data, size);
                        };
                    }
                    PdfReport::makepdf(QStringLiteral("Job 1"));
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(SIGKILL), "");
            EXPECT_EQ(TestSupport::readFile(target), earlier);
            QStringList left = TestSupport::entries(folder);
            for (const QString& f : kept)
                EXPECT_TRUE(left.removeOne(f)) << qPrintable(f);
            if (beforeRename) {
                ASSERT_EQ(left.size(), 1);
                EXPECT_TRUE(SafeFile::isWriteTemporary(left.at(0))) << qPrintable(left.at(0));
                EXPECT_EQ(TestSupport::readFile(folder + QLatin1Char('/') + left.at(0)).left(5), QByteArray("%PDF-"));
            } else {
                EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QLatin1Char('|')));
            }

            // The next save of the same report.
            ASSERT_TRUE(PdfReport::makepdf(QStringLiteral("Job 1")));
            EXPECT_NE(TestSupport::readFile(target), earlier);
            EXPECT_EQ(TestSupport::entries(folder), kept);
            for (const QString& f : usersOwn)
                EXPECT_EQ(TestSupport::readFile(folder + QLatin1Char('/') + f), earlier);
        }
    }
}

TEST_F(ReportTest, ReportIsWrittenToAPdfNameAndOnlyThatFileIsOpened)
{
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {{"plain", "plain.pdf"}, {"upper.PDF", "upper.PDF"}, {"a.pdf.txt", "a.pdf.txt.pdf"}};
    for (const Case& c : cases) {
        opened.clear();
        const QString file = writeReport(QString::fromLatin1(c.chosen));
        EXPECT_EQ(file, path(QString::fromLatin1(c.written)));
        EXPECT_EQ(opened, QStringList{path(QString::fromLatin1(c.written))});
        EXPECT_TRUE(TestSupport::readFile(file).startsWith("%PDF-"));
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("plain"))));

    opened.clear();
    App::openpdf = false;
    EXPECT_FALSE(writeReport(QStringLiteral("closed.pdf")).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReportTest, ANameCompletedWithPdfReplacesAnExistingReportOnlyWhenTheUserSaysYes)
{
    const QByteArray earlier("%PDF-1.4 an earlier report");
    struct Case {
        const char* chosen;
        const char* existing;   // a file there before, or nullptr
        int answer;
        bool asked, written;
    } cases[] = {
        {"pass", "pass.pdf", Platform::MsgCancel, true, false},
        {"Pass.v2", "Pass.v2.pdf", Platform::MsgCancel, true, false},
        {"pass", "pass.pdf", Platform::MsgOK, true, true},
        {"pass.pdf", "pass.pdf", Platform::MsgCancel, false, true},   // the dialog asked of this name
        {"fresh", nullptr, Platform::MsgCancel, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        QDir(out.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(out.path()));
        const QString target = PdfReport::reportFileName(path(QString::fromLatin1(c.chosen)));
        if (c.existing) {
            QFile f(path(QString::fromLatin1(c.existing)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        QStringList questions;
        Platform::msgBoxHandler = [&](const Platform::MessageBoxCall& call) {
            questions << call.text;
            EXPECT_EQ(call.flags & Platform::MsgButtonsMask, Platform::MsgOKCancel);
            const auto box = Platform::MakeMessageBox(call);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel)) << "Return keeps the file";
            EXPECT_EQ(TestSupport::readFile(target), earlier) << "nothing is written before the answer";
            return c.answer;
        };
        opened.clear();
        const QString written = writeReport(QString::fromLatin1(c.chosen));
        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(questions.value(0), QStringLiteral("\"%1\" already exists. Do you want to replace it?")
                                              .arg(QFileInfo(target).fileName()));
        }
        if (c.written) {
            EXPECT_EQ(written, target);
            EXPECT_TRUE(TestSupport::readFile(target).startsWith("%PDF-"));
            EXPECT_NE(TestSupport::readFile(target), earlier);
            EXPECT_EQ(opened, QStringList{target});
        } else {
            EXPECT_TRUE(written.isEmpty());
            EXPECT_EQ(TestSupport::readFile(target), earlier);
            EXPECT_TRUE(opened.isEmpty());
        }
        // Only the report's own file is ever there: nothing under the typed name.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
    }
}

TEST_F(ReportTest, CancelledDialogAndMissingLibraryWriteNothingAndDoNotQuit)
{
    answer.clear();
    EXPECT_FALSE(PdfReport::makepdf(QStringLiteral("job")));
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    dialogs.clear();
    DynapdfMBS::apiLoadedHandler = [] { return false; };
    answer = path(QStringLiteral("x.pdf"));
    EXPECT_FALSE(PdfReport::makepdf(QStringLiteral("job")));
    EXPECT_TRUE(dialogs.isEmpty()) << "the message comes before any dialog";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Error loading PDF library")});
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST_F(ReportTest, SuggestedNameStartsInDocumentsAndCannotNameASubFolder)
{
    // A home of the test's own: with a Documents folder the dialog starts there, without one
    // in the home folder (never in the program's working folder).
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    struct Case {
        const char* job;
        const char* name;
    } cases[] = {{"", " - Quorvanel report.pdf"},
                 {"Job 7", "Job 7 - Quorvanel report.pdf"},
                 {"../a/b", ".._a_b - Quorvanel report.pdf"}};
    for (bool withDocuments : {false, true}) {
        if (withDocuments) {
            ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
        }
        const QString folder = home.path() + (withDocuments ? QStringLiteral("/Documents") : QString());
        for (const Case& c : cases) {
            const QString s = PdfReport::suggestedFileName(QString::fromUtf8(c.job));
            EXPECT_EQ(QFileInfo(s).absolutePath(), QDir(folder).absolutePath()) << c.job;
            EXPECT_EQ(QFileInfo(s).fileName(), QString::fromUtf8(c.name));
        }
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(PdfPrimitives, PositionsOfTheDiagramsMarks)
{
    struct Case {
        double a, b, radius;
        int drawX, drawY, moveX, moveY;
    } cases[] = {
        {0, 0, 0.8, 410, 690, 410, 690},   {10, -10, 0.8, 419, 681, 419, 681},
        {1.0, 0, 0.8, 411, 690, 410, 690}, {0, 0, 3, 413, 693, 410, 690},
        {0, 0, 18, 410, 690, 410, 690},    {80, 0, 72, 482, 690, 482, 690},
    };
    for (const Case& c : cases) {
        const auto d = PdfReport::drawpointCentre(320, 600, c.a, c.b, c.radius);
        const auto m = PdfReport::movepointTarget(320, 600, c.a, c.b);
        EXPECT_EQ(d.x, c.drawX) << c.a << "," << c.b << " r " << c.radius;
        EXPECT_EQ(d.y, c.drawY) << c.a << "," << c.b << " r " << c.radius;
        EXPECT_EQ(m.x, c.moveX) << c.a << "," << c.b;
        EXPECT_EQ(m.y, c.moveY) << c.a << "," << c.b;
    }
    for (auto [text, code] : {std::pair{"left", 0}, {"Right", 2}, {"CENTER", 1}, {"centre", 0}, {"", 0}})
        EXPECT_EQ(PdfReport::alignmentCode(QString::fromLatin1(text)), code) << text;
}

TEST(PdfDiagram, AbsentSecondaryCornersAreLeftOutOfTheHexagon)
{
    CM::cyanindex = 1;
    CM::magentaindex = 2;
    CM::yellowindex = 3;
    CM::redindex = 5;
    CM::greenindex = 6;
    CM::blueindex = 7;
    EXPECT_EQ(PdfReport::hexagoncorners(), (std::vector<int32_t>{1, 6, 3, 5, 2, 7, 1}));
    CM::greenindex = CM::absentIndex;
    CM::blueindex = CM::absentIndex;
    EXPECT_EQ(PdfReport::hexagoncorners(), (std::vector<int32_t>{1, 3, 5, 2, 1}));
}

// The one fitting rule, with a text 10 units wide per unit of size: the largest step that fits,
// the start itself when it fits, never below 2, and sizes tried upwards only to the first misfit.
TEST(TextFitting, LargestSizeThatFitsInItsSteps)
{
    struct Case {
        double start;
        int divisions;
        double room;
        double size;   // the size found
        int tried;     // sizes measured
    } cases[] = {
        {8, 10, 45, 4.5, 1 + 26},   // 2.1 to 4.5 fit, 4.6 does not
        {8, 1, 45, 4, 1 + 3},       // 3 and 4 fit, 5 does not
        {8, 10, 80, 8, 1},          // fits at its size
        {33.33, 1, 334, 33.33, 1},  // a start between whole sizes fits as it is
        {33.33, 1, 333, 33, 1 + 31},
        {8, 10, 5, 2, 1 + 1},       // fits nowhere: the smallest size
        {1.5, 1, 1000, 2, 0},       // a start below the smallest size
    };
    for (const Case& c : cases) {
        int tried = 0;
        std::vector<double> measured;
        const double size = TextFitting::largestFittingSize(
            c.start, c.divisions, c.room,
            [&](double candidate) {
                measured.push_back(candidate);
                return 10 * candidate;
            },
            [&] { ++tried; });
        EXPECT_DOUBLE_EQ(size, c.size) << c.start << " " << c.room;
        EXPECT_EQ(tried, c.tried) << c.start << " " << c.room;
        EXPECT_EQ(static_cast<int>(measured.size()), c.tried);
        EXPECT_TRUE(std::is_sorted(measured.begin() + std::min<size_t>(1, measured.size()), measured.end()));
    }
    // Tenths are the doubles nearest them, as the report writes them.
    EXPECT_EQ(TextFitting::largestFittingSize(8, 10, 23, [](double s) { return 10 * s; }), 2.3);
}

// With a slack stated, the rule finds the size the climb finds, at every room where the answer
// changes, for widths that grow with the size within that slack: proportional ones, ones that
// keep a width over a whole point as the kit's faces do, ones that fall back by up to the slack
// at random and ones that rise in spikes of nearly the slack. It measures far fewer sizes to do so. Where its own measurements show the
// width falling by more than the slack, it still ends where the climb ends.
TEST(TextFitting, TheSearchEndsWhereTheClimbEnds)
{
    std::mt19937 random(20261214);
    struct Width {
        const char* what;
        double slack;
        std::function<double(double)> at;
    };
    std::uniform_real_distribution<double> dip(0, 1);
    std::map<double, double> noise;   // one fall per size, the same at every call
    const auto noisy = [&](double size, double slack) {
        auto [it, added] = noise.try_emplace(size, 0.0);
        if (added)
            it->second = dip(random) * slack;
        return 5.5 * size - it->second;
    };
    std::map<double, double> wild;    // falls far beyond any slack
    const auto unruly = [&](double size) {
        auto [it, added] = wild.try_emplace(size, 0.0);
        if (added)
            it->second = std::uniform_real_distribution<double>(0, 30)(random);
        return 4 * size + it->second;
    };
    const Width widths[] = {
        {"proportional", 0, [](double s) { return 5.5 * s; }},
        {"whole-point steps", 0, [](double s) { return std::floor(5.5 * std::round(s) * 64) / 64; }},
        {"falling within the slack", 0.6, [&](double s) { return noisy(s, 0.6); }},
        {"falling within a large slack", 12, [&](double s) { return noisy(s, 12); }},
        // Every seventh tenth wider by nearly the slack: such a size may not fit where the five
        // above it do, and the climb stops there.
        {"rising in spikes within the slack", 3,
         [](double s) { return 5.5 * s + (std::lround(s * 10) % 7 == 0 ? 2.85 : 0); }},
    };
    for (const Width& w : widths)
        for (double start : {8.0, 10.0, 7.35})
            for (int divisions : {10, 1}) {
                int searched = 0, climbed = 0;
                for (double room : edgeRooms(start, divisions, w.at)) {
                    SCOPED_TRACE(std::string(w.what) + ", from " + std::to_string(start) + " in 1/"
                                 + std::to_string(divisions) + ", room " + std::to_string(room));
                    const double expected =
                        climbingFit(start, divisions, room, [&](double s) { return ++climbed, w.at(s); });
                    EXPECT_EQ(TextFitting::largestFittingSize(
                                  start, divisions, room, [&](double s) { return ++searched, w.at(s); }, {}, w.slack),
                              expected);
                }
                if (divisions == 10 && w.slack < 1) {
                    EXPECT_LT(3 * searched, climbed) << w.what << " from " << start;
                }
            }

    // Widths that break the premise: where the search saw it broken, its answer is the climb's.
    int seenBroken = 0;
    for (int round = 0; round < 200; ++round) {
        wild.clear();
        const double room = std::uniform_real_distribution<double>(10, 50)(random);
        std::vector<std::pair<double, double>> seen;
        const double found = TextFitting::largestFittingSize(
            8, 10, room, [&](double s) { return seen.emplace_back(s, unruly(s)), seen.back().second; }, {}, 0.5);
        bool broken = false;
        for (const auto& [a, wa] : seen)
            for (const auto& [b, wb] : seen)
                broken = broken || (a < b && wa > wb + 0.5);
        if (broken) {
            ++seenBroken;
            EXPECT_EQ(found, climbingFit(8, 10, room, unruly)) << "room " << room;
        }
    }
    EXPECT_GT(seenBroken, 50);
}

// The slack the kit states holds for the report's faces and texts, and with it the report's
// fits agree with the climb for every room where the answer changes: the width of a value
// alone (the patch table) and with a space after it (the document block), from the row's size.
TEST(TextFitting, ReportFacesKeepToTheKitsSlackAndFitAsTheClimbDoes)
{
    const QString texts[] = {QStringLiteral("33.33333"), QStringLiteral("1e+308"),     QStringLiteral("-1e+308"),
                             QStringLiteral("99.99999"), QStringLiteral("100.5"),      QStringLiteral("1e-05"),
                             QStringLiteral("-123456789.25"), QStringLiteral("12.34"), QStringLiteral("Müller 作业"),
                             QStringLiteral("打样机 1"), QStringLiteral("Société Ünïcode"), QStringLiteral("WAVE To")};
    int searched = 0, climbed = 0;
    for (const QString& face : {QStringLiteral("LiberationSans"), QStringLiteral("WenQuanYiMicroHei"),
                               QStringLiteral("DejaVuSans")}) {
        Ruler ruler(face);
        ASSERT_TRUE(ruler.ok()) << face.toStdString();
        for (const QString& text : texts)
            for (bool withSpace : {false, true}) {
                SCOPED_TRACE((face + QStringLiteral(": \"") + text + (withSpace ? QStringLiteral("\" and a space") : QStringLiteral("\""))).toStdString());
                const auto needed = [&](double size) {
                    return ruler.width(text, size) + (withSpace ? ruler.space(size) : 0);
                };
                const double slack = DynapdfMBS::widthSlack(text) + (withSpace ? DynapdfMBS::widthSlack(QStringLiteral(" ")) : 0);
                // Over the grid of tenths, no size measures narrower than a smaller one by more
                // than the slack.
                double widest = 0;
                for (int tenth = 20; tenth <= 120; ++tenth) {
                    const double w = needed(tenth / 10.0);
                    EXPECT_LE(widest - w, slack) << "at " << tenth / 10.0;
                    widest = std::max(widest, w);
                }
                for (double start : {8.0, 10.0})
                    for (double room : edgeRooms(start, 10, needed)) {
                        const double expected = climbingFit(start, 10, room, [&](double s) { return ++climbed, needed(s); });
                        EXPECT_EQ(TextFitting::largestFittingSize(
                                      start, 10, room, [&](double s) { return ++searched, needed(s); }, {}, slack),
                                  expected)
                            << "from " << start << " in a room of " << room;
                    }
            }
    }
    EXPECT_LT(3 * searched, climbed);
}
