// The PDF kit: host fonts and their embedding permission, font selection by the
// enumerated name only, failures reported through the error event, and what a written
// document holds.
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/pdf_kit/picturestreams.h"
#include "platform/safefile.h"
#include "font_files.h"
#include "poppler.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <functional>
#include <map>
#include <tuple>

namespace {

// Records the events the kit raises.
class RecordingDoc : public DynapdfMBS {
public:
    std::vector<HostFont> reported;
    QStringList errors;
    int32_t Event_EnumHostFontEx(const QString& family, const QString& ps, int32_t style, int32_t baseType,
                                 const EmbeddingPermission& embeddable, const QString& path) override
    {
        reported.push_back({family, ps, style, baseType, static_cast<bool>(embeddable), path, 0, QString()});
        return 0;
    }
    int32_t Event_Error(int32_t, const QString& message, int32_t) override
    {
        errors << message;
        return 0;
    }
};

const HostFont* findPs(const std::vector<HostFont>& fonts, const QString& ps)
{
    for (const HostFont& f : fonts)
        if (f.postScriptName == ps)
            return &f;
    return nullptr;
}

// The system's fontconfig configuration with a cache folder of its own listed first, so that
// the caches of font folders added to it are written there and not among the system's.
FcConfig* configCachingIn(const QString& cacheFolder)
{
    FcConfig* config = FcConfigCreate();
    if (!config)
        return nullptr;
    const QByteArray xml = "<fontconfig><cachedir>" + QFile::encodeName(cacheFolder.toHtmlEscaped())
                           + "</cachedir></fontconfig>";
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.constData()), FcTrue)
        || !FcConfigParseAndLoad(config, nullptr, FcTrue) || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

class PdfKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        DynapdfMBS::hostFontsHandler = nullptr;
        DynapdfMBS::fileSaveHandler = nullptr;
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { DynapdfMBS::hostFontsHandler = nullptr; }

    // The installed Liberation Sans regular face's bytes.
    static QByteArray liberationSans()
    {
        const HostFont* regular = findPs(DynapdfMBS::installedFonts(), QStringLiteral("LiberationSans"));
        if (!regular)
            return QByteArray();
        QFile f(regular->path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes bytes to a new file of the temporary folder; its path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(PdfKit, EnumerationReportsEveryInstalledFontWithItsFileBeforeReturning)
{
    RecordingDoc doc;
    const int32_t n = doc.EnumHostFontsEx();
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), doc.reported.size());
    const HostFont* regular = findPs(doc.reported, QStringLiteral("LiberationSans"));
    ASSERT_NE(regular, nullptr) << "fonts-liberation2 is a set-up package";
    EXPECT_EQ(regular->family, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(regular->style, 0);
    EXPECT_EQ(regular->embeddable, true);
    EXPECT_TRUE(QFile::exists(regular->path));
    const HostFont* boldItalic = findPs(doc.reported, QStringLiteral("LiberationSans-BoldItalic"));
    ASSERT_NE(boldItalic, nullptr);
    EXPECT_EQ(boldItalic->style, DynapdfMBS::StyleBold | DynapdfMBS::StyleItalic);
}

TEST_F(PdfKit, FacesTheReportUsesAreListedWithTheirNamesFileAndPermission)
{
    struct Case {
        const char* ps;
        const char* family;
        int32_t style;
        const char* file;
    } cases[] = {
        {"LiberationSans", "Liberation Sans", 0, "/LiberationSans-Regular.ttf"},
        {"LiberationSans-Bold", "Liberation Sans", DynapdfMBS::StyleBold, "/LiberationSans-Bold.ttf"},
        {"WenQuanYiMicroHei", "WenQuanYi Micro Hei", 0, "/wqy-microhei.ttc"},
    };
    const auto fonts = DynapdfMBS::installedFonts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ps);
        const HostFont* f = findPs(fonts, QString::fromLatin1(c.ps));
        ASSERT_NE(f, nullptr) << "fonts-liberation2 and fonts-wqy-microhei are set-up packages";
        EXPECT_EQ(f->family, QString::fromLatin1(c.family));
        EXPECT_EQ(f->style, c.style);
        EXPECT_TRUE(f->path.endsWith(QString::fromLatin1(c.file))) << f->path.toStdString();
        EXPECT_EQ(f->faceIndex, 0);
        EXPECT_FALSE(f->embeddable.has_value()) << "listing opens no font file";
        EXPECT_TRUE(DynapdfMBS::mayBeEmbedded(*f));
        EXPECT_EQ(DynapdfMBS::mayBeEmbedded(*f), DynapdfMBS::fontMayBeEmbedded(f->path, f->faceIndex));
    }
}

TEST_F(PdfKit, EmbeddingPermissionComesFromTheFontsOwnFlags)
{
    const QByteArray ttf = liberationSans();
    ASSERT_FALSE(ttf.isEmpty());

    struct Case {
        quint16 fsType;
        bool embeddable;
    } cases[] = {{0x0000, true}, {0x0004, true}, {0x0008, true}, {0x0002, false}, {0x0200, false}, {0x0208, false}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("font-%1.ttf").arg(c.fsType));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray patched = FontFiles::withFsType(ttf, c.fsType);
        ASSERT_FALSE(patched.isEmpty());
        out.write(patched);
        out.close();
        EXPECT_EQ(DynapdfMBS::fontMayBeEmbedded(path, 0), c.embeddable) << c.fsType;
    }
    EXPECT_FALSE(DynapdfMBS::fontMayBeEmbedded(dir.filePath(QStringLiteral("missing.ttf")), 0));
}

TEST_F(PdfKit, EnumerationReadsAPermissionFromTheFaceOnlyWhenItIsNotListed)
{
    const QByteArray ttf = liberationSans();
    ASSERT_FALSE(ttf.isEmpty());
    const QString allowed = write(QStringLiteral("allowed.ttf"), FontFiles::withFsType(ttf, 0x0000));
    const QString restricted = write(QStringLiteral("restricted.ttf"), FontFiles::withFsType(ttf, 0x0002));
    const QString bitmapOnly = write(QStringLiteral("bitmap.ttf"), FontFiles::withFsType(ttf, 0x0200));
    ASSERT_FALSE(allowed.isEmpty() || restricted.isEmpty() || bitmapOnly.isEmpty());
    const auto font = [](const char* ps, std::optional<bool> embeddable, const QString& path) {
        return HostFont{QStringLiteral("Family"), QString::fromLatin1(ps), 0, 0, embeddable, path, 0, QString()};
    };
    DynapdfMBS::hostFontsHandler = [&] {
        return std::vector<HostFont>{font("Allowed", std::nullopt, allowed),
                                     font("Restricted", std::nullopt, restricted),
                                     font("BitmapOnly", std::nullopt, bitmapOnly),
                                     font("Missing", std::nullopt, dir.filePath(QStringLiteral("none.ttf"))),
                                     font("ListedRefused", false, allowed)};
    };
    RecordingDoc doc;
    ASSERT_EQ(doc.EnumHostFontsEx(), 5);
    std::vector<std::pair<QString, bool>> got;
    for (const HostFont& f : doc.reported)
        got.emplace_back(f.postScriptName, *f.embeddable);
    const std::vector<std::pair<QString, bool>> expected{{QStringLiteral("Allowed"), true},
                                                         {QStringLiteral("Restricted"), false},
                                                         {QStringLiteral("BitmapOnly"), false},
                                                         {QStringLiteral("Missing"), false},
                                                         {QStringLiteral("ListedRefused"), false}};
    EXPECT_EQ(got, expected);
}

// The list is kept for the run, and read again when fontconfig's configuration in force is
// another one or has fonts added to it.
TEST_F(PdfKit, FontListFollowsFontconfigsConfiguration)
{
    const QByteArray ttf = liberationSans();
    ASSERT_FALSE(ttf.isEmpty());
    const size_t installed = DynapdfMBS::installedFonts().size();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("extra")));
    ASSERT_FALSE(write(QStringLiteral("extra/one.ttf"), ttf).isEmpty());
    const QString second = write(QStringLiteral("two.ttf"), ttf);
    ASSERT_FALSE(second.isEmpty());

    FcConfig* system = FcConfigReference(nullptr);
    const QString cache = dir.filePath(QStringLiteral("fontconfig-cache"));
    FcConfig* other = configCachingIn(cache);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(FcConfigAppFontAddDir(other, reinterpret_cast<const FcChar8*>(
                                                 QFile::encodeName(dir.filePath(QStringLiteral("extra"))).constData())));
    // The added folder's cache is kept in the test's folder, which goes with it.
    EXPECT_FALSE(QDir(cache).entryList({QStringLiteral("*.cache-*")}, QDir::Files).isEmpty());
    ASSERT_TRUE(FcConfigSetCurrent(other));
    EXPECT_EQ(DynapdfMBS::installedFonts().size(), installed + 1);
    ASSERT_TRUE(FcConfigAppFontAddFile(other, reinterpret_cast<const FcChar8*>(QFile::encodeName(second).constData())));
    const auto withBoth = DynapdfMBS::installedFonts();
    EXPECT_EQ(withBoth.size(), installed + 2);
    EXPECT_EQ(std::count_if(withBoth.begin(), withBoth.end(), [&](const HostFont& f) { return f.path == second; }), 1);

    ASSERT_TRUE(FcConfigSetCurrent(system));
    EXPECT_EQ(DynapdfMBS::installedFonts().size(), installed);
    FcConfigDestroy(other);
    FcConfigDestroy(system);
}

TEST_F(PdfKit, FontsAreSelectedOnlyByAnEnumeratedNameAndLoadedFromTheirFile)
{
    RecordingDoc doc;
    EXPECT_EQ(doc.SetFontEx(QStringLiteral("LiberationSans"), 0, 8, true, 39), 0);
    EXPECT_EQ(QFontInfo(doc.currentFont()).family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(doc.SetFontEx(QStringLiteral("Liberation Sans"), DynapdfMBS::StyleBold, 8, true, 39), 0);
    EXPECT_EQ(QFontInfo(doc.currentFont()).styleName(), QStringLiteral("Bold"));
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('|')).toStdString();

    // fontconfig would hand out Liberation Sans for "Arial"; the kit does not.
    for (const char* name : {"Arial", "Helvetica", "NoSuchFont"}) {
        doc.errors.clear();
        EXPECT_EQ(doc.SetFontEx(QString::fromLatin1(name), 0, 8, true, 39), -1) << name;
        ASSERT_EQ(doc.errors.size(), 1) << name;
        EXPECT_TRUE(doc.errors[0].contains(QString::fromLatin1(name)));
        EXPECT_EQ(QFontInfo(doc.currentFont()).styleName(), QStringLiteral("Bold")) << "the font in force stays";
    }

    // A listed name whose file cannot be loaded is an error too.
    DynapdfMBS::hostFontsHandler = [this] {
        return std::vector<HostFont>{{QStringLiteral("Broken"), QStringLiteral("Broken-Regular"), 0, 0, true,
                                      dir.filePath(QStringLiteral("none.ttf")), 0, QString()}};
    };
    RecordingDoc stubbed;
    EXPECT_EQ(stubbed.SetFontEx(QStringLiteral("Broken"), 0, 8, true, 39), -1);
    EXPECT_EQ(stubbed.errors.size(), 1);
    DynapdfMBS::hostFontsHandler = nullptr;
}

TEST_F(PdfKit, FailuresRaiseTheErrorEventAndWriteNothing)
{
    RecordingDoc doc;
    EXPECT_FALSE(doc.CloseFile());
    EXPECT_FALSE(doc.CreateNewPDF(dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    EXPECT_FALSE(doc.CreateNewPDF(dir.path()));
    EXPECT_FALSE(doc.CreateNewPDF(QString()));
    EXPECT_EQ(doc.errors.size(), 4);

    const QString file = dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_TRUE(doc.CreateNewPDF(file));
    ASSERT_TRUE(doc.Append());
    doc.errors.clear();
    EXPECT_FALSE(doc.InsertImageEx(0, 0, 10, 10, dir.filePath(QStringLiteral("missing.tif")), 1));
    EXPECT_FALSE(doc.WriteFTextEx(0, 800, 100, -1, 0, QStringLiteral("no font yet")));
    EXPECT_EQ(doc.errors.size(), 2);
    EXPECT_FALSE(QFile::exists(file)) << "nothing is written before CloseFile";

    // A failed save leaves the existing file as it was.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous report");
    old.close();
    DynapdfMBS::fileSaveHandler = [](const QString& path, const QByteArray&, QString* error) {
        *error = path + QStringLiteral(": No space left on device");
        return false;
    };
    doc.errors.clear();
    EXPECT_FALSE(doc.CloseFile());
    DynapdfMBS::fileSaveHandler = nullptr;
    ASSERT_EQ(doc.errors.size(), 1);
    EXPECT_TRUE(doc.errors[0].contains(QStringLiteral("No space left on device")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous report"));
}

// The kit keeps what it measured for as long as it holds: a width, an ascent or a descent is
// always the one the font and size in force take on the device the page is drawn on, after
// any change of face, size or device, and no measurement outlives its document.
TEST_F(PdfKit, MeasurementsFollowTheFaceSizeAndDeviceInForce)
{
    QImage pages[] = {QImage(100, 100, QImage::Format_RGB32), QImage(100, 100, QImage::Format_RGB32)};
    pages[0].setDotsPerMeterX(2835);   // 72 dpi, as the document's own device
    pages[0].setDotsPerMeterY(2835);
    pages[1].setDotsPerMeterX(5669);   // 144 dpi
    pages[1].setDotsPerMeterY(5669);
    DynapdfMBS::pageDeviceHandler = [&pages](int32_t page) { return &pages[(page - 1) % 2]; };
    const auto reset = qScopeGuard([] { DynapdfMBS::pageDeviceHandler = nullptr; });

    RecordingDoc doc;
    ASSERT_TRUE(doc.CreateNewPDF(dir.filePath(QStringLiteral("m.pdf"))));
    // "WWWWWW" right after "1e+308": as long, but wider.
    const QString texts[] = {QStringLiteral("33.33333"), QStringLiteral("1e+308"), QStringLiteral("WWWWWW"),
                             QStringLiteral(" "), QStringLiteral("打样机 1"), QStringLiteral("two\nlines, the second longer")};
    // What a measurement made afresh on device gives.
    const auto fresh = [&](const QPaintDevice& device, const QString& text) {
        const QFontMetricsF m(doc.currentFont(), &device);
        double widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, m.horizontalAdvance(line));
        return std::tuple(widest, m.ascent(), m.descent());
    };
    std::map<std::pair<QString, double>, double> firstPage;   // widths of "33.33333" by face and size
    for (const QImage& page : pages) {
        ASSERT_TRUE(doc.Append());
        for (int round = 0; round < 2; ++round)   // measured again, from what the kit kept
            for (const QString& face : {QStringLiteral("LiberationSans"), QStringLiteral("DejaVuSans")}) {
                ASSERT_EQ(doc.SetFontEx(face, 0, 8, true, 39), 0) << face.toStdString();
                for (double size : {8.0, 7.3, 2.0, 8.0}) {
                    doc.ChangeFontSize(size);
                    for (const QString& text : texts) {
                        SCOPED_TRACE(QStringLiteral("%1 at %2 pt on a page of %3 dpi: \"%4\"")
                                         .arg(face).arg(size).arg(page.logicalDpiY()).arg(text).toStdString());
                        EXPECT_EQ(std::tuple(doc.GetTextWidth(text), doc.GetAscent(), doc.GetDescent()),
                                  fresh(page, text));
                    }
                    const double w = doc.GetTextWidth(QStringLiteral("33.33333"));
                    const std::pair<QString, double> key(face, size);
                    if (&page == &pages[0])
                        firstPage[key] = w;
                    else
                        EXPECT_NE(w, firstPage[key]) << "the page of twice the resolution measures wider";
                }
            }
    }
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('|')).toStdString();
    doc.CloseFile();   // drawn on the page devices, the document itself holds nothing to write
    doc.errors.clear();
    EXPECT_EQ(doc.GetTextWidth(QStringLiteral("33.33333")), -1) << "no document, nothing to measure on";
    EXPECT_EQ(doc.errors.size(), 1);
}

TEST_F(PdfKit, WrittenDocumentIsA4WithItsInformationTextAndEmbeddedFonts)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    RecordingDoc doc;
    const QString file = dir.filePath(QStringLiteral("kit.pdf"));
    ASSERT_TRUE(doc.CreateNewPDF(file));
    doc.SetPageCoords(0);
    doc.SetDocInfo(DynapdfMBS::DocCreator, QStringLiteral("Creator X"));
    doc.SetDocInfo(DynapdfMBS::DocAuthor, QStringLiteral("Author Y"));
    doc.SetDocInfo(DynapdfMBS::DocTitle, QStringLiteral("Title Z"));
    for (int page = 1; page <= 2; ++page) {
        ASSERT_TRUE(doc.Append());
        ASSERT_EQ(doc.SetFontEx(QStringLiteral("LiberationSans"), 0, 10, true, 39), 0);
        // Left, centred and right in a box from x 100 to 300 whose top edge is y 700.
        doc.WriteFTextEx(100, 700, 200, -1, 0, QStringLiteral("Left%1").arg(page));
        doc.WriteFTextEx(100, 680, 200, -1, 1, QStringLiteral("Centre"));
        doc.WriteFTextEx(100, 660, 200, -1, 2, QStringLiteral("Right"));
        // A narrow box wraps.
        doc.WriteFTextEx(100, 600, 22, -1, 0, QStringLiteral("one two three"));
        doc.EndPage();
    }
    EXPECT_EQ(doc.recorded().author, QStringLiteral("Author Y"));
    ASSERT_TRUE(doc.CloseFile());
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(Poppler::info(file, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_EQ(Poppler::info(file, QStringLiteral("Page size")), QStringLiteral("595 x 842 pts (A4)"));
    EXPECT_EQ(Poppler::info(file, QStringLiteral("Creator")), QStringLiteral("Creator X"));
    EXPECT_EQ(Poppler::info(file, QStringLiteral("Title")), QStringLiteral("Title Z"));
    const auto fonts = Poppler::fonts(file);
    ASSERT_FALSE(fonts.empty());
    for (const auto& f : fonts)
        EXPECT_TRUE(f.embedded) << f.name.toStdString();

    std::map<QString, QRectF> at;
    std::vector<double> wrappedTops;
    for (const auto& w : Poppler::words(file)) {
        if (w.page == 1)
            at[w.text] = w.box;
        if (w.page == 1 && (w.text == QLatin1String("one") || w.text == QLatin1String("two")))
            wrappedTops.push_back(w.box.top());
    }
    ASSERT_TRUE(at.count(QStringLiteral("Left1")) && at.count(QStringLiteral("Centre")) && at.count(QStringLiteral("Right")));
    EXPECT_NEAR(at[QStringLiteral("Left1")].left(), 100, 1);
    EXPECT_NEAR(at[QStringLiteral("Left1")].top(), 842 - 700, 1);
    EXPECT_NEAR(at[QStringLiteral("Centre")].center().x(), 200, 1);
    EXPECT_NEAR(at[QStringLiteral("Right")].right(), 300, 1);
    ASSERT_EQ(wrappedTops.size(), 2u);
    EXPECT_GT(wrappedTops[1], wrappedTops[0] + 5) << "the second word goes on a new line";
}

// A line of text stands whole on one line in a box as wide as GetTextWidth measures it, or
// wider, in every face the report uses: Qt's own wrapping broke such lines where their last
// glyph's ink reaches past its advance ("1e-05" in Liberation Sans at 8 points). A box narrower
// than the measure still wraps.
TEST_F(PdfKit, ALineMeasuredWithinItsBoxStandsWholeOnOneLine)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString faces[] = {QStringLiteral("LiberationSans"), QStringLiteral("WenQuanYiMicroHei"),
                             QStringLiteral("DejaVuSans")};
    const QString texts[] = {QStringLiteral("1e-05"), QStringLiteral("12.34"), QStringLiteral("3.125"),
                             QStringLiteral("33.33333"), QStringLiteral("100.5"), QStringLiteral("99.99999")};
    struct Written {
        QString face, text;
        double size, widthOver, boxRight, measured, top;
    };
    std::vector<Written> written;
    RecordingDoc doc;
    const QString file = dir.filePath(QStringLiteral("edges.pdf"));
    ASSERT_TRUE(doc.CreateNewPDF(file));
    doc.SetPageCoords(0);
    ASSERT_TRUE(doc.Append());
    double top = 820;
    for (const QString& face : faces) {
        ASSERT_EQ(doc.SetFontEx(face, 0, 8, true, 39), 0) << "the face is not installed: " << face.toStdString();
        for (double size : {8.0, 7.3, 2.0}) {
            doc.ChangeFontSize(size);
            for (const QString& text : texts)
                for (double over : {-0.5, 0.0, 0.5, 1.0}) {   // the box's width less the measured width
                    const double measured = doc.GetTextWidth(text);
                    // Right-aligned in a box ending at x 300, where a wrapped line would break.
                    const double width = measured + over;
                    ASSERT_TRUE(doc.WriteFTextEx(300 - width, top, width, -1, 2, text));
                    written.push_back({face, text, size, over, 300, measured, 842 - top});
                    top -= 15;
                    if (top < 20) {
                        ASSERT_TRUE(doc.Append());
                        top = 820;
                    }
                }
        }
    }
    ASSERT_TRUE(doc.CloseFile());
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('|')).toStdString();

    const std::vector<Poppler::Word> words = Poppler::words(file);
    int page = 1;
    double previousTop = -1;
    for (const Written& w : written) {
        if (w.top < previousTop)
            ++page;
        previousTop = w.top;
        SCOPED_TRACE(QStringLiteral("%1 %2 pt \"%3\" in a box %4 wider than measured")
                         .arg(w.face).arg(w.size).arg(w.text).arg(w.widthOver)
                         .toStdString());
        // The words that begin within the line's 15 points.
        std::vector<Poppler::Word> line;
        for (const Poppler::Word& word : words)
            if (word.page == page && word.box.top() >= w.top - 0.5 && word.box.top() < w.top + 14.5)
                line.push_back(word);
        if (w.widthOver < 0) {   // wrapped: the line does not hold the text whole
            EXPECT_FALSE(line.size() == 1 && line.front().text == w.text);
            continue;
        }
        if (line.size() != 1) {
            ADD_FAILURE() << "drawn as " << line.size() << " words"
                          << (line.empty() ? std::string() : ", the first \"" + line.front().text.toStdString() + "\"");
            continue;
        }
        EXPECT_EQ(line.front().text.toStdString(), w.text.toStdString());
        EXPECT_NEAR(line.front().box.left(), w.boxRight - w.measured, 0.05);
        EXPECT_NEAR(line.front().box.right(), w.boxRight, 0.05);
    }
}

// Writes a PNG of size x size pixels in colour to file.
bool writePng(const QString& file, int size, QColor colour)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    return image.save(&buffer, "PNG") && SafeFile::writeFileAtomically(file, bytes, &error);
}

// The rows of `pdfimages -list`: page, width and object number of each image drawn.
struct DrawnImage {
    int page, width, object;
};
std::vector<DrawnImage> drawnImages(const QString& pdf)
{
    std::vector<DrawnImage> out;
    const QStringList lines = Poppler::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(QLatin1Char(' '));
        if (f.size() > 10)
            out.push_back({f[0].toInt(), f[3].toInt(), f[10].toInt()});
    }
    return out;
}

TEST_F(PdfKit, PictureDrawnOnEveryPageIsEmbeddedOnceAndReadAgainWhenItsFileChanges)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(writePng(picture, 4, Qt::red));
    const auto write = [&](const QString& file, const QString& image) {
        RecordingDoc doc;
        if (!doc.CreateNewPDF(file))
            return false;
        for (int page = 1; page <= 2; ++page)
            if (!doc.Append() || !doc.InsertImageEx(100, 100, 50, 50, image, 1) || !doc.EndPage())
                return false;
        return doc.CloseFile() && doc.errors.isEmpty();
    };
    const QString first = dir.filePath(QStringLiteral("first.pdf"));
    ASSERT_TRUE(write(first, picture));
    auto images = drawnImages(first);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].page, 1);
    EXPECT_EQ(images[1].page, 2);
    EXPECT_EQ(images[0].width, 4);
    EXPECT_EQ(images[0].object, images[1].object) << "both pages show the one embedded picture";

    // The widths of the picture on the two pages of a new document.
    const auto shown = [&](const QString& name, const QString& image) {
        const QString pdf = dir.filePath(name);
        std::vector<int> widths;
        if (write(pdf, image))
            for (const DrawnImage& drawn : drawnImages(pdf))
                widths.push_back(drawn.width);
        return widths;
    };

    // A new picture under the same name is what the next document shows.
    ASSERT_TRUE(writePng(picture, 6, Qt::blue));
    EXPECT_EQ(shown(QStringLiteral("second.pdf"), picture), (std::vector<int>{6, 6}));

    // A picture rewritten in place with as many bytes, its modification time put back to the
    // nanosecond: the same file, size and time, and still the new picture is shown.
    const auto ppm = [](int width, int height) {
        QByteArray bytes = QStringLiteral("P6\n%1 %2\n255\n").arg(width).arg(height).toLatin1();
        return bytes + QByteArray(width * height * 3, '\x80');
    };
    const QString rewritten = dir.filePath(QStringLiteral("rewritten.ppm"));
    QFile file(rewritten);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(ppm(4, 6)), ppm(4, 6).size());
    file.close();
    ASSERT_EQ(shown(QStringLiteral("third.pdf"), rewritten), (std::vector<int>{4, 4}));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(rewritten).constData(), &before), 0);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));   // truncated in place: the same inode
    ASSERT_EQ(file.write(ppm(6, 4)), ppm(6, 4).size());
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(rewritten).constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(rewritten).constData(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(shown(QStringLiteral("fourth.pdf"), rewritten), (std::vector<int>{6, 6}));
}

} // namespace

namespace {

// The fast ways the kit draws (a line at its origin, a picture from its kept stream) turned on
// or off for one document.
struct DrawingWays {
    bool linesAtOrigin, keptPictureStreams;
};

// Writes file with draw() on pages of a kit document, in the ways given; false when anything failed.
bool writeDrawn(const QString& file, DrawingWays ways, const std::function<bool(RecordingDoc&)>& draw)
{
    DynapdfMBS::drawLinesAtOrigin = ways.linesAtOrigin;
    DynapdfMBS::keepPictureStreams = ways.keptPictureStreams;
    RecordingDoc doc;
    const bool ok = doc.CreateNewPDF(file) && draw(doc) && doc.CloseFile() && doc.errors.isEmpty();
    EXPECT_TRUE(doc.errors.isEmpty()) << doc.errors.join(QLatin1Char('|')).toStdString();
    DynapdfMBS::drawLinesAtOrigin = true;
    DynapdfMBS::keepPictureStreams = true;
    return ok;
}

} // namespace

// A text of one line drawn at the origin the kit works out is the text Qt writes when it lays it
// out in its box: the documents are the same bytes, for every face the report uses, sizes,
// alignments, boxes as wide as the text or a little narrower (wrapped or clipped by Qt) or wider,
// box edges between 1/64 points, and texts the kit leaves to Qt's layout (several lines, tabs,
// right to left, blanks at the end).
TEST_F(PdfKit, ALineDrawnAtItsOriginIsTheTextQtLaysOutInItsBox)
{
    const QString faces[] = {QStringLiteral("LiberationSans"), QStringLiteral("WenQuanYiMicroHei"),
                             QStringLiteral("DejaVuSans")};
    const QString texts[] = {QStringLiteral("1e-05"), QStringLiteral("33.33333"), QStringLiteral("Quorvanel Certification"),
                             QStringLiteral("∆E 2000"), QStringLiteral("Müller 作业 打样"), QStringLiteral(" leading"),
                             QStringLiteral("trailing "), QStringLiteral("two\nlines"), QStringLiteral("tab\tstop"),
                             QStringLiteral("שלום עולם"), QStringLiteral("office ﬁle"), QStringLiteral("&&"),
                             QStringLiteral("zero\u200Bwidth"), QStringLiteral("作业 3.14159"), QStringLiteral("-0.00"),
                             QStringLiteral("99.99999"), QStringLiteral("Quorvanel 1.0.7")};
    const auto draw = [&](RecordingDoc& doc) {
        doc.SetPageCoords(0);
        double top = 830.013;
        if (!doc.Append())
            return false;
        for (const QString& face : faces) {
            if (doc.SetFontEx(face, 0, 8, true, 39) != 0)
                return false;
            for (double size : {8.0, 7.3, 2.0, 24.0}) {
                doc.ChangeFontSize(size);
                for (const QString& text : texts)
                    for (int32_t align : {0, 1, 2})
                        for (double over : {-0.5, 0.0, 0.5, 40.0}) {   // the box's width less the text's
                            const double width = doc.GetTextWidth(text) + over;
                            const double height = over == 0.5 ? 3.0 : -1.0;   // a box too low for its line
                            if (!doc.WriteFTextEx(100.37 + over, top, width, height, align, text))
                                return false;
                            top -= size + 0.71;
                            if (top < 20) {
                                if (!doc.Append())
                                    return false;
                                top = 829.9;
                            }
                        }
            }
        }
        return true;
    };
    const QString laidOut = dir.filePath(QStringLiteral("laid-out.pdf"));
    const QString atOrigin = dir.filePath(QStringLiteral("at-origin.pdf"));
    ASSERT_TRUE(writeDrawn(laidOut, {false, true}, draw));
    ASSERT_TRUE(writeDrawn(atOrigin, {true, true}, draw));
    const QByteArray expected = Poppler::bytesWithoutDate(laidOut);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Poppler::firstDifference(Poppler::bytesWithoutDate(atOrigin), expected).toStdString(), "");
}

namespace {

// Pictures of every kind Qt's writer embeds differently: opaque colours, a gradient of grey,
// colours with transparency, and black and white of one bit.
std::vector<std::pair<const char*, QImage>> pictureKinds()
{
    QImage colours(37, 23, QImage::Format_RGB32);
    QImage grey(29, 31, QImage::Format_Grayscale8);
    QImage transparent(17, 19, QImage::Format_ARGB32);
    QImage bits(41, 13, QImage::Format_Mono);
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            if (x < colours.width() && y < colours.height())
                colours.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 11) % 256, (x * y) % 256));
            if (x < grey.width() && y < grey.height())
                grey.setPixel(x, y, qRgb(x * 8, x * 8, x * 8));
            if (x < transparent.width() && y < transparent.height())
                transparent.setPixel(x, y, qRgba(200, x * 10, y * 10, (x + y) * 7));
            if (x < bits.width() && y < bits.height())
                bits.setPixel(x, y, (x + y) % 3 == 0);
        }
    return {{"colours", colours}, {"grey", grey}, {"transparent", transparent}, {"bits", bits}};
}

} // namespace

// A picture drawn from the stream the kit keeps shows its own pixels, and the document is the one
// Qt writes when it draws the picture itself, byte for byte: for every kind of picture, drawn on
// two pages and at several sizes, in two documents one after the other (the second takes the
// kept streams).
TEST_F(PdfKit, APictureDrawnFromItsKeptStreamShowsItsOwnPixels)
{
    if (!Poppler::available())
        GTEST_SKIP() << "poppler-utils is not installed";
    std::vector<std::pair<const char*, QString>> files;
    for (const auto& [kind, image] : pictureKinds()) {
        files.emplace_back(kind, dir.filePath(QString::fromLatin1(kind) + QStringLiteral(".png")));
        ASSERT_TRUE(image.save(files.back().second, "PNG"));
    }
    const auto draw = [&](RecordingDoc& doc) {
        for (int page = 1; page <= 2; ++page) {
            if (!doc.Append() || doc.SetFontEx(QStringLiteral("LiberationSans"), 0, 8, true, 39) != 0)
                return false;
            double x = 20;
            for (const auto& [kind, file] : files) {
                // Pen and brush of other colours than the text's, as a patch of the report leaves them.
                doc.SetFillColor(DynapdfMBS::RGB(200, 40, 90));
                doc.SetStrokeColor(DynapdfMBS::RGB(10, 120, 250));
                if (!doc.Rectangle(x, 700, 30, 20, DynapdfMBS::FillModeFillStroke)
                    || !doc.InsertImageEx(x, 600, 60 + page * 10, 45.5, file, 1)
                    || !doc.WriteFTextEx(x, 590, 100, -1, 0, QString::fromLatin1(kind)))
                    return false;
                x += 120;
            }
        }
        return true;
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the first document" : "the next document");
        const QString itself = dir.filePath(QStringLiteral("itself-%1.pdf").arg(round));
        const QString kept = dir.filePath(QStringLiteral("kept-%1.pdf").arg(round));
        ASSERT_TRUE(writeDrawn(itself, {true, false}, draw));
        ASSERT_TRUE(writeDrawn(kept, {true, true}, draw));
        const QByteArray expected = Poppler::bytesWithoutDate(itself);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Poppler::firstDifference(Poppler::bytesWithoutDate(kept), expected).toStdString(), "");

        // The pictures as pdfimages takes them out of the document: each once, with its pixels.
        const QString prefix = dir.filePath(QStringLiteral("out-%1").arg(round));
        Poppler::run(QStringLiteral("pdfimages"), {QStringLiteral("-png"), kept, prefix});
        const QImage colours(prefix + QStringLiteral("-000.png"));
        ASSERT_FALSE(colours.isNull());
        EXPECT_EQ(colours.convertToFormat(QImage::Format_RGB888),
                  pictureKinds().front().second.convertToFormat(QImage::Format_RGB888));
        const QImage grey(prefix + QStringLiteral("-001.png"));
        EXPECT_EQ(grey.convertToFormat(QImage::Format_RGB888),
                  pictureKinds().at(1).second.convertToFormat(QImage::Format_RGB888));
    }
}

// The kept stream goes only where Qt's writer wrote its stand-in as expected: an image object
// read from anything else is refused, and a document whose cross-reference table is not Qt's is
// left as it is.
TEST(PdfPictureStreams, OnlyTheObjectQtWroteIsReadAndReplaced)
{
    QImage picture(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            picture.setPixel(x, y, qRgb(x * 50, y * 60, 7));
    const std::shared_ptr<const PdfPictureStreams::StandIn> standIn = PdfPictureStreams::standInFor(picture);
    ASSERT_TRUE(standIn);

    // A document holding the stand-in, and where its object lies.
    QByteArray bytes;
    qsizetype from = 0, to = 0;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        from = bytes.size();
        painter.drawImage(QRectF(10, 10, 50, 40), standIn->image);
        to = bytes.size();
        painter.drawImage(QRectF(10, 60, 50, 40), picture);   // a second image after it
    }
    const std::optional<PdfPictureStreams::ImageObject> object = PdfPictureStreams::imageObjectIn(bytes, from, to);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->dictionary, standIn->dictionary);
    EXPECT_FALSE(PdfPictureStreams::imageObjectIn(bytes, from + 1, to)) << "not from its start";
    EXPECT_FALSE(PdfPictureStreams::imageObjectIn(bytes, from, to - 1)) << "not to its end";
    EXPECT_FALSE(PdfPictureStreams::imageObjectIn(bytes, from, bytes.indexOf("xref"))) << "two images";

    // Replaced, the stand-in's object is the picture's, with its dictionary and stream, and every
    // offset of the table still names its object.
    QByteArray replaced = bytes;
    ASSERT_TRUE(PdfPictureStreams::replaceStreams(replaced, {{*object, standIn}}));
    const qsizetype added = replaced.size() - bytes.size();
    const std::optional<PdfPictureStreams::ImageObject> itsObject =
        PdfPictureStreams::imageObjectIn(replaced, from, to + added);
    ASSERT_TRUE(itsObject.has_value());
    EXPECT_EQ(itsObject->dictionary, standIn->pictureDictionary);
    EXPECT_EQ(itsObject->lengthObject, object->lengthObject);
    EXPECT_EQ(replaced.mid(itsObject->streamAt, itsObject->streamLength), standIn->stream);
    EXPECT_NE(standIn->dictionary, standIn->pictureDictionary) << "a stand-in of one bit for a picture in colour";
    const qsizetype xref = replaced.lastIndexOf("xref\n0 ");
    const qsizetype startxref = replaced.lastIndexOf("startxref\n");
    EXPECT_EQ(replaced.mid(startxref + 10).split('\n').value(0).trimmed().toLongLong(), xref);
    const QList<QByteArray> rows = replaced.mid(xref, startxref - xref).split('\n');
    int objects = 0;
    for (int i = 3; i < rows.size(); ++i) {
        if (!rows[i].endsWith("n "))
            continue;
        const qsizetype at = rows[i].left(10).toLongLong();
        EXPECT_TRUE(replaced.mid(at).startsWith(QByteArray::number(i - 2) + " 0 obj\n")) << "object " << i - 2;
        ++objects;
    }
    EXPECT_GT(objects, 5);

    // Anything but Qt's table, or a replacement that names no stream of the document: unchanged.
    for (const QByteArray& broken : {QByteArray(bytes).replace("startxref\n", "startxref \n"),
                                     QByteArray(bytes).replace("xref\n0 ", "xref\n1 "), bytes.left(bytes.size() / 2)}) {
        QByteArray document = broken;
        EXPECT_FALSE(PdfPictureStreams::replaceStreams(document, {{*object, standIn}}));
        EXPECT_EQ(document, broken);
    }
    PdfPictureStreams::ImageObject elsewhere = *object;
    elsewhere.lengthAt -= 3;
    QByteArray document = bytes;
    EXPECT_FALSE(PdfPictureStreams::replaceStreams(document, {{elsewhere, standIn}}));
    EXPECT_EQ(document, bytes);
}
