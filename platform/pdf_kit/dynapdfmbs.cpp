#include "platform/pdf_kit/dynapdfmbs.h"

#include "platform/pdf_kit/fontfaces.h"
#include "platform/pdf_kit/picturestreams.h"
#include "platform/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

// A picture read from its file, and what drawing it into documents takes, made the first time.
struct DynapdfPicture {
    QImage image;
    bool standInTried = false;
    std::shared_ptr<const PdfPictureStreams::StandIn> standIn;
};

namespace {

// Registers a font file with Qt once per process; the application-font id, -1 on failure.
int applicationFontId(const QString& path)
{
    static QHash<QString, int> ids;
    const auto it = ids.constFind(path);
    if (it != ids.constEnd())
        return *it;
    const int id = QFontDatabase::addApplicationFont(path);
    ids.insert(path, id);
    return id;
}

// Reads image index (1-based) of file, decoding it once per process while the file's bytes
// stay the same. The same picture, with the same QImage and cache key, lets the PDF engine embed
// a picture drawn on several pages of one document once, and spares decoding it again, and
// making its stand-in again (picturestreams.h), for every document. The bytes themselves are the
// key: a replacement of the same size and time, or written in place within the file system's
// timestamp resolution, is still seen.
std::shared_ptr<DynapdfPicture> readPicture(const QString& file, int32_t index, QString* error)
{
    // Larger than any picture the report draws; a file beyond it is refused, not read whole.
    constexpr qint64 largestPicture = 256LL * 1024 * 1024;
    struct Cached {
        QByteArray bytes;
        std::shared_ptr<DynapdfPicture> picture;
    };
    static QHash<QPair<QString, int32_t>, Cached> cache;
    QString why;
    const std::optional<QByteArray> bytes = SafeFile::readRegularFile(file, largestPicture, true, &why);
    if (!bytes) {
        *error = QStringLiteral("Cannot read the image file ") + file + QStringLiteral(": ") + why;
        return nullptr;
    }
    const QPair<QString, int32_t> key(QFileInfo(file).absoluteFilePath(), index);
    const auto it = cache.constFind(key);
    if (it != cache.constEnd() && it->bytes == *bytes)
        return it->picture;
    QBuffer source;
    source.setData(*bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    if (index > 1 && !reader.jumpToImage(index - 1)) {
        *error = QStringLiteral("The image file ") + file + QStringLiteral(" has no image ") + QString::number(index);
        return nullptr;
    }
    auto picture = std::make_shared<DynapdfPicture>();
    picture->image = reader.read();
    if (picture->image.isNull()) {
        *error = QStringLiteral("Cannot read the image file ") + file + QStringLiteral(": ") + reader.errorString();
        return nullptr;
    }
    cache.insert(key, Cached{*bytes, picture});
    return picture;
}

bool defaultSave(const QString& path, const QByteArray& bytes, QString* error)
{
    return SafeFile::writeFileAtomically(path, bytes, error);
}

} // namespace

DynapdfMBS::DynapdfMBS() = default;

DynapdfMBS::~DynapdfMBS()
{
    if (painter_ && painter_->isActive())
        painter_->end();
}

bool DynapdfMBS::APIloaded() const
{
    return apiLoadedHandler ? apiLoadedHandler() : true;
}

bool DynapdfMBS::SetPDFVersion(int32_t version)
{
    rec_.pdfVersion = version;
    return true;
}

bool DynapdfMBS::CreateNewPDF(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir() || !info.absoluteDir().exists()) {
        raise(ErrFile, QStringLiteral("Cannot create the file: ") + path);
        return false;
    }
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
    device_ = nullptr;
    forgetMeasures();
    writer_.reset();
    bytes_.clear();
    forgetPictures();
    buffer_ = std::make_unique<QBuffer>(&bytes_);
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setPageSize(QPageSize(QPageSize::A4));
    writer_->setPageOrientation(QPageLayout::Portrait);
    writer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer_->setResolution(72);
    writer_->setCreator(rec_.creator);
    writer_->setTitle(rec_.title);
    device_ = writer_.get();
    path_ = info.absoluteFilePath();
    rec_.pages = 0;
    pageOpen_ = false;
    return true;
}

bool DynapdfMBS::SetPageCoords(int32_t coords)
{
    rec_.pageCoords = coords;
    return true;
}

bool DynapdfMBS::SetDocInfo(int32_t field, const QString& text)
{
    switch (field) {
    case DocAuthor:
        // Qt's PDF writer has no author entry; the value is kept for callers and tests.
        rec_.author = text;
        return true;
    case DocCreator:
        rec_.creator = text;
        if (writer_)
            writer_->setCreator(text);
        return true;
    case DocTitle:
        rec_.title = text;
        if (writer_)
            writer_->setTitle(text);
        return true;
    default:
        return false;
    }
}

bool DynapdfMBS::SetCompressionLevel(int32_t level)
{
    rec_.compressionLevel = level;
    return true;
}

bool DynapdfMBS::SetUseSystemFonts(bool use)
{
    rec_.useSystemFonts = use;
    return true;
}

int32_t DynapdfMBS::EnumHostFontsEx()
{
    listFonts();
    for (const HostFont& f : fonts_)
        Event_EnumHostFontEx(f.family, f.postScriptName, f.style, f.baseType, EmbeddingPermission(f), f.path);
    return static_cast<int32_t>(fonts_.size());
}

QPainter* DynapdfMBS::painter()
{
    if (!writer_)
        return nullptr;
    if (!painter_)
        painter_ = std::make_unique<QPainter>();
    if (!painter_->isActive()) {
        if (!device_ || !painter_->begin(device_))
            return nullptr;
        painter_->setRenderHint(QPainter::LosslessImageRendering, true);
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painterFont_.reset();
    }
    return painter_.get();
}

bool DynapdfMBS::Append()
{
    if (!writer_) {
        raise(ErrState, QStringLiteral("No document has been created"));
        return false;
    }
    if (pageDeviceHandler) {
        if (painter_ && painter_->isActive())
            painter_->end();
        device_ = pageDeviceHandler(rec_.pages + 1);
        forgetMeasures();
        if (!painter()) {
            raise(ErrState, QStringLiteral("Cannot start the page"));
            return false;
        }
    } else if (rec_.pages > 0) {
        if (!writer_->newPage())
            return false;
    } else if (!painter()) {
        raise(ErrState, QStringLiteral("Cannot start the document"));
        return false;
    }
    ++rec_.pages;
    pageOpen_ = true;
    path_qt_ = QPainterPath();
    return true;
}

bool DynapdfMBS::EndPage()
{
    const bool wasOpen = pageOpen_;
    pageOpen_ = false;
    return wasOpen;
}

void DynapdfMBS::listFonts()
{
    fonts_ = installedFonts();
    fontsListed_ = true;
    found_.clear();
    loaded_.clear();
    forgetMeasures();
}

const HostFont* DynapdfMBS::findFont(const QString& name, int32_t style)
{
    if (!fontsListed_)
        listFonts();
    const QPair<QString, int32_t> key(name, style);
    const auto known = found_.constFind(key);
    if (known != found_.constEnd())
        return *known;
    const HostFont* byName = nullptr;
    for (const HostFont& f : fonts_)
        if (f.postScriptName.compare(name, Qt::CaseInsensitive) == 0) {
            byName = &f;
            break;
        }
    if (!byName) {
        for (const HostFont& f : fonts_) {
            if (f.family.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (f.style == style) {
                byName = &f;
                break;
            }
            if (!byName)
                byName = &f;
        }
    }
    found_.insert(key, byName);
    return byName;
}

bool DynapdfMBS::onlyFaceWithItsNames(const HostFont& host) const
{
    if (host.styleName.isEmpty())
        return false;
    for (const HostFont& f : fonts_)
        if ((f.path != host.path || f.faceIndex != host.faceIndex) && f.family == host.family
            && f.styleName == host.styleName)
            return false;
    return true;
}

std::optional<QFont> DynapdfMBS::loadFont(const HostFont& host)
{
    const auto known = loaded_.constFind(&host);
    if (known != loaded_.constEnd())
        return *known;
    // Loading a face can add a font file to Qt's database, which may then resolve a family
    // measured before to another face.
    forgetMeasures();
    // Qt's font matching is only trusted when it resolves to the very family and style asked for.
    const auto resolvesTo = [](const QFont& f, const QString& family, const QString& style) {
        const QFontInfo info(f);
        return info.family().compare(family, Qt::CaseInsensitive) == 0
               && (style.isEmpty() || info.styleName().compare(style, Qt::CaseInsensitive) == 0);
    };
    // Qt's own database holds the installed faces under fontconfig's names. A face whose
    // family and style no other listed file has is the one Qt loads for those names; loading
    // its file as an application font as well would make Qt read its whole database again.
    if (onlyFaceWithItsNames(host)) {
        QFont f(host.family);
        f.setStyleName(host.styleName);
        f.setHintingPreference(QFont::PreferNoHinting);
        if (resolvesTo(f, host.family, host.styleName)) {
            loaded_.insert(&host, f);
            return f;
        }
    }
    // Otherwise the face is taken from the file the enumeration named.
    const PdfKitFaces::Face& face = PdfKitFaces::face(host.path, host.faceIndex);
    if (!face.opened || !face.scalable || face.family.isEmpty())
        return std::nullopt;
    const int id = applicationFontId(host.path);
    if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(face.family))
        return std::nullopt;
    QFont f(face.family);
    if (!face.style.isEmpty())
        f.setStyleName(face.style);
    f.setHintingPreference(QFont::PreferNoHinting);
    if (!resolvesTo(f, face.family, face.style))
        return std::nullopt;
    loaded_.insert(&host, f);
    return f;
}

int32_t DynapdfMBS::SetFontEx(const QString& name, int32_t style, double size, bool embed, int32_t codePage)
{
    rec_.lastEmbed = embed;
    rec_.lastCodePage = codePage;
    const HostFont* host = findFont(name, style);
    if (!host) {
        raise(ErrFont, QStringLiteral("Font not found: ") + name);
        return -1;
    }
    std::optional<QFont> f = loadFont(*host);
    if (!f) {
        raise(ErrFont, QStringLiteral("Cannot load the font ") + name + QStringLiteral(" from ") + host->path);
        return -1;
    }
    f->setPointSizeF(size > 0 ? size : 1.0);
    font_ = *f;
    hasFont_ = true;
    current_ = nullptr;
    return 0;
}

bool DynapdfMBS::ChangeFontSize(double size)
{
    if (!hasFont_ || size <= 0)
        return false;
    font_.setPointSizeF(size);
    current_ = nullptr;
    return true;
}

double DynapdfMBS::Measures::width(const QString& line)
{
    // Bounded, for a document that measures ever new texts in one font and size.
    constexpr qsizetype mostWidths = 4096;
    // The same text: held here, its characters cannot have changed.
    if (line.constData() == lastLine.constData() && line.size() == lastLine.size())
        return lastWidth;
    const auto known = widths.constFind(line);
    double w = 0;
    if (known != widths.constEnd()) {
        w = *known;
    } else {
        if (widths.size() >= mostWidths)
            widths.clear();
        w = metrics.horizontalAdvance(line);
        widths.insert(line, w);
    }
    lastLine = line;
    lastWidth = w;
    return w;
}

double DynapdfMBS::Measures::rightBearing(QChar c)
{
    if (c.unicode() >= asciiBearings.size())
        return metrics.rightBearing(c);
    std::optional<double>& known = asciiBearings[c.unicode()];
    if (!known)
        known = metrics.rightBearing(c);
    return *known;
}

bool DynapdfMBS::Measures::holds(QChar c)
{
    const auto held = [&] {
        if (!face)
            face = QRawFont::fromFont(font);
        return face->supportsCharacter(c);
    };
    // The few characters of most texts are asked about again and again.
    if (c.unicode() >= ascii.size())
        return held();
    int8_t& known = ascii[c.unicode()];
    if (known == 0)
        known = held() ? 1 : -1;
    return known > 0;
}

DynapdfMBS::Measures* DynapdfMBS::measures()
{
    if (!hasFont_ || !device_) {
        raise(ErrState, QStringLiteral("No font or no document to measure text with"));
        return nullptr;
    }
    if (current_)
        return current_;
    // Bounded, for a document that measures in ever new sizes.
    constexpr size_t mostFonts = 512;
    auto known = measured_.find(font_);
    if (known == measured_.end()) {
        if (measured_.size() >= mostFonts)
            measured_.clear();
        // The page lays text out in the device's own metrics: measured on the same device, the
        // sizes are the ones the text takes there.
        known = measured_.emplace(font_, Measures(QFont(font_, device_))).first;
    }
    current_ = &known->second;
    return current_;
}

void DynapdfMBS::forgetPictures()
{
    replacements_.clear();
    standInsDrawn_.clear();
    pictureLost_ = false;
}

void DynapdfMBS::forgetMeasures()
{
    current_ = nullptr;
    measured_.clear();
}

double DynapdfMBS::GetTextWidth(const QString& text)
{
    Measures* m = measures();
    if (!m)
        return -1;
    if (!text.contains(QLatin1Char('\n')))
        return m->width(text);
    double widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, m->width(line));
    return widest;
}

double DynapdfMBS::GetAscent()
{
    const Measures* m = measures();
    return m ? m->ascent : -1;
}

double DynapdfMBS::GetDescent()
{
    const Measures* m = measures();
    return m ? m->descent : -1;
}

double DynapdfMBS::widthSlack(const QString& text)
{
    return static_cast<double>(text.size()) * 2 * 2 / 64;
}

bool DynapdfMBS::SetLineWidth(double width)
{
    lineWidth_ = width < 0 ? 0 : width;
    return true;
}

uint32_t DynapdfMBS::RGB(int32_t red, int32_t green, int32_t blue)
{
    auto c = [](int32_t v) { return static_cast<uint32_t>(qBound(0, v, 255)); };
    return c(red) | (c(green) << 8) | (c(blue) << 16);
}

static QColor fromPacked(uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

bool DynapdfMBS::SetFillColor(uint32_t colour)
{
    fill_ = fromPacked(colour);
    if (textPen_.color() != fill_)
        textPen_ = QPen(fill_);
    return true;
}

bool DynapdfMBS::SetStrokeColor(uint32_t colour)
{
    stroke_ = fromPacked(colour);
    return true;
}

double DynapdfMBS::toQtY(double y) const
{
    return rec_.pageCoords == 0 ? PageHeight - y : y;
}

QRectF DynapdfMBS::toQtBox(double x, double y, double width, double height) const
{
    // Bottom-up coordinates give the box's lower edge.
    return rec_.pageCoords == 0 ? QRectF(x, PageHeight - y - height, width, height) : QRectF(x, y, width, height);
}

QPainter* DynapdfMBS::pagePainter()
{
    return pageOpen_ ? painter() : nullptr;
}

void DynapdfMBS::applyPen()
{
    QPen pen(stroke_, lineWidth_, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter_->setPen(pen);
}

bool DynapdfMBS::MoveTo(double x, double y)
{
    path_qt_.moveTo(toQt(x, y));
    return true;
}

bool DynapdfMBS::LineTo(double x, double y)
{
    path_qt_.lineTo(toQt(x, y));
    return true;
}

bool DynapdfMBS::StrokePath()
{
    QPainter* p = pagePainter();
    const QPainterPath path = path_qt_;
    path_qt_ = QPainterPath();
    if (!p)
        return false;
    applyPen();
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
    return true;
}

bool DynapdfMBS::Rectangle(double x, double y, double width, double height, int32_t fillMode)
{
    QPainter* p = pagePainter();
    if (!p)
        return false;
    applyPen();
    p->setBrush(fillMode == FillModeStroke ? QBrush(Qt::NoBrush) : QBrush(fill_));
    const QRectF r = toQtBox(x, y, width, height);
    p->drawRect(r);
    return true;
}

bool DynapdfMBS::DrawCircle(double x, double y, double radius, int32_t fillMode)
{
    QPainter* p = pagePainter();
    if (!p)
        return false;
    applyPen();
    p->setBrush(fillMode == FillModeStroke ? QBrush(Qt::NoBrush) : QBrush(fill_));
    p->drawEllipse(toQt(x, y), radius, radius);
    return true;
}

bool DynapdfMBS::WriteFTextEx(double x, double y, double width, double height, int32_t align, const QString& text)
{
    QPainter* p = pagePainter();
    if (!p)
        return false;
    if (!hasFont_) {
        raise(ErrFont, QStringLiteral("No font is selected"));
        return false;
    }
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (align == 1)
        horizontal = Qt::AlignHCenter;
    else if (align == 2)
        horizontal = Qt::AlignRight;
    // The lines are broken here and drawn as they stand: Qt's own wrapping would also break a
    // line that GetTextWidth measures within the box, as it counts a last glyph's ink that
    // reaches past its advance (at 72 dpi rounded up to a whole point, as for "5").
    QTextOption option(horizontal | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    const double top = toQtY(y);
    const QRectF box(x, top, width, height < 0 ? PageHeight * 4 : height);
    // The painter keeps the font it was given, with the face it resolved for its device: set
    // again, the same font would be resolved again for every text.
    if (painterFont_ != font_) {
        p->setFont(font_);
        painterFont_ = font_;
    }
    p->setPen(textPen_);
    // Drawn into its box, a text is laid out in lines anew, which for the one line of
    // nearly every text costs more than drawing it at the point Qt's layout puts it.
    const QString lines = linesInBox(text, width);
    const std::optional<QPointF> origin = drawLinesAtOrigin ? lineOrigin(lines, box, horizontal) : std::nullopt;
    if (origin)
        p->drawText(*origin, lines);
    else
        p->drawText(box, lines, option);
    return true;
}

std::optional<QPointF> DynapdfMBS::lineOrigin(const QString& line, const QRectF& box, Qt::Alignment horizontal)
{
    // One line of left-to-right text that ends in a digit: its last glyph is the digit's own,
    // with no blank after it, so Qt lays the line out as wide as GetTextWidth measures it, plus
    // the ink of that glyph reaching past its advance.
    if (line.isEmpty() || line.back() < QLatin1Char('0') || line.back() > QLatin1Char('9') || line.isRightToLeft())
        return std::nullopt;
    for (const QChar c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return std::nullopt;
    }
    Measures* m = measures();
    if (!m)
        return std::nullopt;
    // Every character from the face itself: a glyph another face stands in with would raise the
    // line to that face's ascent.
    for (const QChar c : line)
        if (!m->holds(c))
            return std::nullopt;
    const double advance = m->width(line);
    // The ink past the advance in Qt's 1/64 points, cut towards zero.
    const double overhang = -std::min(0.0, static_cast<int>(m->rightBearing(line.back()) * 64) / 64.0);
    const double natural = advance + overhang;
    // Qt clips a text whose natural extent its box does not hold: that text is left to Qt.
    double left = 0, inkLeft = 0;
    if (horizontal & Qt::AlignRight) {
        left = box.width() - advance;
        inkLeft = box.width() - natural;
    } else if (horizontal & Qt::AlignHCenter) {
        left = (box.width() - advance) / 2;
        inkLeft = (box.width() - natural) / 2;
    }
    if (!box.contains(QRectF(box.x() + inkLeft, box.y(), natural, m->height)))
        return std::nullopt;
    // The line's top is the box's top in whole 1/64 points (cut towards zero), its baseline the
    // font's ascent below that.
    const double top = static_cast<int>(box.y() * 64) / 64.0;
    return QPointF(box.x() + left, top + m->ascent);
}

QString DynapdfMBS::linesInBox(const QString& text, double width)
{
    Measures* m = measures();
    if (!m)
        return text;
    // Mostly one line, just measured by the caller at the size in force.
    if (!text.contains(QLatin1Char('\n')) && m->width(text) <= width)
        return text;
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (m->width(line) <= width) {
            lines << line;
            continue;
        }
        QTextLayout layout(line, font_, device_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine part = layout.createLine(); part.isValid(); part = layout.createLine()) {
            part.setLineWidth(width);
            // The blanks a line was broken after hang past its end, as Qt's wrapping lets them.
            lines << line.mid(part.textStart(), part.textLength());
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

bool DynapdfMBS::InsertImageEx(double x, double y, double width, double height, const QString& file, int32_t index)
{
    QPainter* p = pagePainter();
    if (!p)
        return false;
    QString error;
    const std::shared_ptr<DynapdfPicture> picture = readPicture(file, index, &error);
    if (!picture) {
        raise(ErrImage, error);
        return false;
    }
    const QRectF r = toQtBox(x, y, width, height);
    if (!keepPictureStreams || device_ != writer_.get()) {
        p->drawImage(r, picture->image);
        return true;
    }
    if (!picture->standInTried) {
        picture->standIn = PdfPictureStreams::standInFor(picture->image);
        picture->standInTried = true;
    }
    if (!picture->standIn) {
        p->drawImage(r, picture->image);
        return true;
    }
    // The stand-in's object is written when it is first drawn in the document, as the
    // picture's would be: it is replaced by the picture's when the document is saved.
    const PdfPictureStreams::StandIn& standIn = *picture->standIn;
    const qsizetype before = bytes_.size();
    p->drawImage(r, standIn.image);
    const qint64 drawn = standIn.image.cacheKey();
    if (bytes_.size() == before && standInsDrawn_.contains(drawn))
        return true;
    const std::optional<PdfPictureStreams::ImageObject> object =
        PdfPictureStreams::imageObjectIn(bytes_, before, bytes_.size());
    if (!object || object->dictionary != standIn.dictionary) {
        // The document now shows the stand-in: it must not be saved.
        pictureLost_ = true;
        raise(ErrImage, QStringLiteral("Cannot embed the picture ") + file);
        return false;
    }
    standInsDrawn_.insert(drawn);
    replacements_.push_back({*object, picture->standIn});
    return true;
}

bool DynapdfMBS::CloseFile()
{
    saveError_.clear();
    if (!writer_) {
        raise(ErrState, QStringLiteral("No document has been created"));
        return false;
    }
    // A document without pages still gets its one blank page.
    QPainter* p = painter();
    const bool ended = p && p->end();
    painter_.reset();
    device_ = nullptr;
    forgetMeasures();
    writer_.reset();
    buffer_.reset();
    pageOpen_ = false;
    const bool pictured = !pictureLost_ && PdfPictureStreams::replaceStreams(bytes_, std::move(replacements_));
    forgetPictures();
    if (!ended || bytes_.isEmpty() || !pictured) {
        bytes_.clear();
        raise(ErrFile, QStringLiteral("Cannot finish the document ") + path_);
        return false;
    }
    QString error;
    const bool saved = fileSaveHandler ? fileSaveHandler(path_, bytes_, &error) : defaultSave(path_, bytes_, &error);
    bytes_.clear();
    if (!saved) {
        // The save's error names the path and the system's reason.
        saveError_ = error.isEmpty() ? path_ : error;
        raise(ErrWrite, error.isEmpty() ? QStringLiteral("Cannot write the file ") + path_
                                        : QStringLiteral("Cannot write the file: ") + error);
        return false;
    }
    return true;
}

int32_t DynapdfMBS::Event_EnumHostFontEx(const QString&, const QString&, int32_t, int32_t, const EmbeddingPermission&,
                                         const QString&)
{
    return 0;
}

int32_t DynapdfMBS::Event_Error(int32_t, const QString&, int32_t)
{
    return 0;
}

void DynapdfMBS::raise(int32_t code, const QString& message)
{
    Event_Error(code, message, code);
}
