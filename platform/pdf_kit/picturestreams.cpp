#include "platform/pdf_kit/picturestreams.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace PdfPictureStreams {

namespace {

// The decimal number at bytes[at..), at most 18 digits; its value and the digits' count, or
// nothing when no digit stands there.
std::optional<std::pair<qint64, qsizetype>> numberAt(const QByteArray& bytes, qsizetype at, qsizetype end)
{
    // Capping at 18 digits keeps value * 10 + digit within qint64, since eighteen nines stay below
    // 2^63; a 19th digit is left unread, so the caller's check of what follows fails.
    qint64 value = 0;
    qsizetype digits = 0;
    while (at + digits < end && digits < 18 && bytes.at(at + digits) >= '0' && bytes.at(at + digits) <= '9')
        value = value * 10 + (bytes.at(at + digits++) - '0');
    if (digits == 0)
        return std::nullopt;
    return std::make_pair(value, digits);
}

bool holdsAt(const QByteArray& bytes, qsizetype at, const QByteArray& text)
{
    // Positions outside the array give false instead of slicing out of range, so callers can probe
    // offsets computed from numbers read out of the document.
    return at >= 0 && at + text.size() <= bytes.size() && QByteArrayView(bytes).sliced(at, text.size()) == text;
}

} // namespace

std::optional<ImageObject> imageObjectIn(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    if (from < 0 || to > bytes.size() || from >= to)
        return std::nullopt;
    const QByteArray head = "\n>>\nstream\n";
    const QByteArray image = "/Subtype /Image\n";
    // "N 0 obj\n<<\n"
    const auto number = numberAt(bytes, from, to);
    if (!number || !holdsAt(bytes, from + number->second, " 0 obj\n<<\n"))
        return std::nullopt;
    // " 0 obj\n" is seven bytes, so dictionaryAt lands on the "<<": for "12 0 obj\n<<\n" at from,
    // it is from + 9.
    const qsizetype dictionaryAt = from + number->second + 7;
    const qsizetype headAt = bytes.indexOf(head, dictionaryAt);
    if (headAt < 0 || headAt + head.size() > to)
        return std::nullopt;
    // The kept dictionary runs from "<<" through the "\n>>" of head (headAt + 3), so appending
    // "\nstream\n" later rebuilds the head as written.
    QByteArray dictionary = bytes.mid(dictionaryAt, headAt + 3 - dictionaryAt);
    // One image in the bytes, this one.
    const qsizetype imageAt = bytes.indexOf(image, from);
    const qsizetype nextImage = imageAt < 0 ? -1 : bytes.indexOf(image, imageAt + 1);
    // The first image subtype after from must lie inside this dictionary, and no second one may
    // start before to; a soft mask written with the picture puts two in the range and is refused.
    if (imageAt < dictionaryAt || imageAt >= headAt || (nextImage >= 0 && nextImage < to))
        return std::nullopt;
    // "/Length M 0 R\n", the length object's number, taken out of the dictionary compared.
    const qsizetype lengthKey = dictionary.indexOf("\n/Length ");
    if (lengthKey < 0)
        return std::nullopt;
    const auto lengthObject = numberAt(dictionary, lengthKey + 9, dictionary.size());
    if (!lengthObject || !holdsAt(dictionary, lengthKey + 9 + lengthObject->second, " 0 R\n"))
        return std::nullopt;
    // Removes "/Length ", the digits and " 0 R\n" (8 + digits + 5 bytes) but keeps the newline
    // before them, so a document's own length reference can be put back at lengthLineAt.
    dictionary.remove(lengthKey + 1, 8 + lengthObject->second + 5);
    const qsizetype lengthLineAt = lengthKey + 1;

    // The stream, then "\nendstream\nendobj\n", then "M 0 obj\n<length>\nendobj\n" to the end.
    const QByteArray lengthHead = QByteArray::number(lengthObject->first) + " 0 obj\n";
    const QByteArray tail = "\nendstream\nendobj\n" + lengthHead;
    const qsizetype streamAt = headAt + head.size();
    // The stream could hold these bytes by chance; taking the last occurrence and then requiring
    // the recorded length to match ties the choice to the real end of the stream.
    const qsizetype tailAt = bytes.lastIndexOf(tail, to - 1);
    if (tailAt < streamAt)
        return std::nullopt;
    const qsizetype lengthAt = tailAt + tail.size();
    const auto length = numberAt(bytes, lengthAt, to);
    // The length object's value must equal the byte count between stream and tail, and its
    // "\nendobj\n" (8 bytes) must end exactly at to, so nothing else follows in the range.
    if (!length || length->first != tailAt - streamAt || lengthAt + length->second + 8 != to
        || !holdsAt(bytes, lengthAt + length->second, "\nendobj\n"))
        return std::nullopt;
    return ImageObject{dictionary,   lengthLineAt,  lengthObject->first, dictionaryAt,
                       streamAt,     tailAt - streamAt, lengthAt,         length->second};
}

std::shared_ptr<const StandIn> standInFor(const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    // Black and white of one bit: Qt writes its pixels as they are, an eighth of a byte each.
    QImage standIn(picture.size(), QImage::Format_Mono);
    standIn.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    standIn.fill(0);
    QByteArray bytes;
    std::optional<ImageObject> real, plain;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter;
        if (!painter.begin(&writer))
            return nullptr;
        // As the kit draws pictures: without lossy re-encoding.
        painter.setRenderHint(QPainter::LosslessImageRendering, true);
        // Each draw's object is whatever the writer appended to the buffer during drawImage; the
        // rectangle only places the image on a page that is never kept.
        const auto drawn = [&](const QImage& image) {
            const qsizetype from = bytes.size();
            painter.drawImage(QRectF(0, 0, 10, 10), image);
            return imageObjectIn(bytes, from, bytes.size());
        };
        real = drawn(picture);
        plain = drawn(standIn);
        // The block ends the painter before the writer and the buffer are destroyed, and a painter
        // that fails to end makes the whole result null.
        if (!painter.end())
            return nullptr;
    }
    if (!real || !plain)
        return nullptr;
    return std::make_shared<const StandIn>(StandIn{standIn, plain->dictionary, real->dictionary, real->lengthLineAt,
                                                   bytes.mid(real->streamAt, real->streamLength)});
}

bool replaceStreams(QByteArray& document, std::vector<Replacement> replacements)
{
    if (replacements.empty())
        return true;
    // The table Qt writes: "xref\n0 <count>\n" and one 20-byte row per object, found through
    // the "startxref\n<offset>" at the end.
    const qsizetype startAt = document.lastIndexOf("startxref\n");
    if (startAt < 0)
        return false;
    const auto xref = numberAt(document, startAt + 10, document.size());
    // The offset after "startxref\n" (10 bytes) must point at "xref\n0 " (7 bytes), a single
    // subsection starting at object 0, followed by its row count.
    if (!xref || !holdsAt(document, xref->first, "xref\n0 "))
        return false;
    const auto count = numberAt(document, xref->first + 7, startAt);
    if (!count || !holdsAt(document, xref->first + 7 + count->second, "\n"))
        return false;
    const qsizetype rowsAt = xref->first + 7 + count->second + 1;
    constexpr qsizetype rowSize = 20;
    // All rows of 20 bytes must end before "startxref", or the table is not the layout expected.
    if (rowsAt + count->first * rowSize > startAt)
        return false;

    // The changes, in the order they stand in: each object's dictionary and stream, then its length.
    struct Change {
        qsizetype at, length;
        QByteArray text;
    };
    std::vector<Change> changes;
    // Sorting by stream position puts the changes in document order, which the overlap check, the
    // copy loop and moved all rely on.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.object.streamAt < b.object.streamAt; });
    for (const Replacement& r : replacements) {
        const ImageObject& o = r.object;
        const StandIn& by = *r.standIn;
        // The length value is read again from this document, not taken from the ImageObject, and
        // bounded by the table's start, so an object located in other bytes fails here.
        const auto length = numberAt(document, o.lengthAt, xref->first);
        // Each object must also begin after the previous one's length object ends; overlapping or
        // repeated replacements are refused.
        if (!length || length->second != o.lengthDigits || length->first != o.streamLength
            || !holdsAt(document, o.dictionaryAt, "<<") || !holdsAt(document, o.streamAt - 8, "\nstream\n")
            || o.lengthAt <= o.streamAt + o.streamLength
            || (!changes.empty() && o.dictionaryAt < changes.back().at + changes.back().length))
            return false;
        // The picture's dictionary gets this document's /Length reference back, since the length
        // object's number belongs to the document, followed by the rest of the dictionary and the
        // picture's stream.
        const QByteArray object = by.pictureDictionary.left(by.pictureLengthLineAt) + "/Length "
                                  + QByteArray::number(o.lengthObject) + " 0 R\n"
                                  + by.pictureDictionary.mid(by.pictureLengthLineAt) + "\nstream\n" + by.stream;
        // One change covers "<<" through the stream's last byte; the other replaces only the
        // length digits, for example "312" by "48210".
        changes.push_back({o.dictionaryAt, o.streamAt + o.streamLength - o.dictionaryAt, object});
        changes.push_back({o.lengthAt, o.lengthDigits, QByteArray::number(by.stream.size())});
    }
    if (changes.back().at + changes.back().length > xref->first)
        return false;
    // Where a byte of the document stands once the changes before it are made.
    const auto moved = [&](qint64 offset) {
        // An offset moves by the growth of every change starting before it: with one change at 100
        // turning 50 bytes into 80, offset 400 becomes 430 while 100 itself stays put.
        qint64 by = 0;
        for (const Change& c : changes)
            if (c.at < offset)
                by += c.text.size() - c.length;
        return offset + by;
    };

    QByteArray out;
    // The 32 spare bytes leave room for the startxref number growing longer.
    out.reserve(moved(document.size()) + 32);
    qsizetype copied = 0;
    for (const Change& c : changes) {
        out.append(QByteArrayView(document).sliced(copied, c.at - copied));
        out.append(c.text);
        copied = c.at + c.length;
    }
    // Copies everything through "startxref\n", the table included as it was; its rows are
    // rewritten afterwards in out.
    out.append(QByteArrayView(document).sliced(copied, startAt + 10 - copied));
    const qsizetype newRowsAt = moved(rowsAt);
    for (qint64 row = 0; row < count->first; ++row) {
        const qsizetype at = newRowsAt + row * rowSize;
        // A row is a ten-digit offset, a space, a five-digit generation, a space and a type at
        // byte 17; only 'n' rows (objects in use) get new offsets, 'f' rows stay as they are.
        const auto offset = numberAt(out, at, at + 10);
        if (!offset || offset->second != 10 || !holdsAt(out, at + 10, " "))
            return false;
        if (out.at(at + 17) != 'n')
            continue;
        const QByteArray now = QByteArray::number(moved(offset->first)).rightJustified(10, '0');
        // An offset needing more than ten digits cannot fit its row, so the whole replacement is
        // refused.
        if (now.size() != 10)
            return false;
        out.replace(at, 10, now);
    }
    out.append(QByteArray::number(moved(xref->first)));
    // The old startxref number is skipped and what follows it, such as the end-of-file marker, is
    // copied after the new one.
    out.append(QByteArrayView(document).sliced(startAt + 10 + xref->second));
    // document is assigned only here, so every false return above leaves it untouched.
    document = out;
    return true;
}

} // namespace PdfPictureStreams
