// The PDF kit: host fonts and their embedding permission, font selection by the
// enumerated name only, failures reported through the error event, and what a written
// document holds.
#include "platform/pdf_kit/dynapdfmbs.h"
#include "poppler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Records the events the kit raises.
class RecordingDoc : public DynapdfMBS {
public:
    std::vector<HostFont> reported;
    QStringList errors;
    int32_t Event_EnumHostFontEx(const QString& family, const QString& ps, int32_t style, int32_t baseType,
                                 const EmbeddingPermission& embeddable, const QString& path) override
    {
        reported.push_back({family, ps, style, baseType, static_cast<bool>(embeddable), path, 0});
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

// A copy of a TrueType file with the OS/2 table's fsType set to flags.
QByteArray withFsType(const QByteArray& ttf, quint16 flags)
{
    QByteArray out = ttf;
    const auto u16 = [&](int at) { return qFromBigEndian<quint16>(out.constData() + at); };
    const auto u32 = [&](int at) { return qFromBigEndian<quint32>(out.constData() + at); };
    const int tables = u16(4);
    for (int i = 0; i < tables; ++i) {
        const int record = 12 + 16 * i;
        if (out.mid(record, 4) == "OS/2") {
            const int offset = static_cast<int>(u32(record + 8));
            qToBigEndian<quint16>(flags, out.data() + offset + 8);
            return out;
        }
    }
    return QByteArray();
}

class PdfKit : public ::testing::Test {
protected:
    void SetUp() override
    {
        DynapdfMBS::hostFontsHandler = nullptr;
        DynapdfMBS::fileSaveHandler = nullptr;
        ASSERT_TRUE(dir.isValid());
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

TEST_F(PdfKit, EmbeddingPermissionComesFromTheFontsOwnFlags)
{
    const HostFont* regular = nullptr;
    const auto fonts = DynapdfMBS::installedFonts();
    regular = findPs(fonts, QStringLiteral("LiberationSans"));
    ASSERT_NE(regular, nullptr);
    QFile f(regular->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray ttf = f.readAll();

    struct Case {
        quint16 fsType;
        bool embeddable;
    } cases[] = {{0x0000, true}, {0x0004, true}, {0x0008, true}, {0x0002, false}, {0x0200, false}, {0x0208, false}};
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("font-%1.ttf").arg(c.fsType));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QByteArray patched = withFsType(ttf, c.fsType);
        ASSERT_FALSE(patched.isEmpty());
        out.write(patched);
        out.close();
        EXPECT_EQ(DynapdfMBS::fontMayBeEmbedded(path, 0), c.embeddable) << c.fsType;
    }
    EXPECT_FALSE(DynapdfMBS::fontMayBeEmbedded(dir.filePath(QStringLiteral("missing.ttf")), 0));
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
                                      dir.filePath(QStringLiteral("none.ttf")), 0}};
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
    DynapdfMBS::fileSaveHandler = [](const QString&, const QByteArray&, QString* error) {
        *error = QStringLiteral("No space left on device");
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

} // namespace
