// Pictures whose compressed stream is made once per process instead of once per document.
//
// Qt's PDF writer compresses a picture's pixels anew in every document it is drawn in, which
// for the report's Lab diagram costs more than drawing all its texts. Its image object is the
// same bytes in every document, though: the kit has Qt write the picture once, in a document of
// its own, and keeps that object's dictionary and stream. A document then draws a stand-in, a
// black picture of one bit of the same size, whose object Qt writes in a fraction of the time
// (an eighth of a byte a pixel, all alike), and before the document is saved the stand-in's
// dictionary and stream are replaced by the kept ones, its length object and the
// cross-reference offsets after it moved by as many bytes. The page draws the object as it
// draws the picture: the saved document is byte for byte the one Qt writes when it draws the
// picture itself.
#pragma once

#include <QByteArray>
#include <QImage>
#include <memory>
#include <optional>
#include <vector>

namespace PdfPictureStreams {

// One image object as Qt's writer writes it: "N 0 obj", its dictionary with "/Length M 0 R",
// the stream, then the length object "M 0 obj" holding the stream's length. Positions are
// offsets in the document searched.
struct ImageObject {
    QByteArray dictionary;      // from "<<" to ">>", without the /Length line
    qsizetype lengthLineAt = 0; // where that line stood in it
    qint64 lengthObject = 0;    // the length object's number
    qsizetype dictionaryAt = 0; // the "<<"
    qsizetype streamAt = 0;     // the stream's first byte
    qsizetype streamLength = 0;
    qsizetype lengthAt = 0;     // the length object's value
    qsizetype lengthDigits = 0;
};

// The one image object that makes up bytes[from, to), as Qt's writer writes a picture it draws
// for the first time in a document; empty when the bytes hold anything else (no object, a
// second image such as a soft mask, a stream whose length is not the one recorded).
std::optional<ImageObject> imageObjectIn(const QByteArray& bytes, qsizetype from, qsizetype to);

// A picture's image object as Qt writes it, with the stand-in drawn in its place.
struct StandIn {
    QImage image;                  // one bit deep, black, of the picture's size
    QByteArray dictionary;         // of the stand-in's image object, as imageObjectIn reads it
    QByteArray pictureDictionary;  // of the picture's, likewise
    qsizetype pictureLengthLineAt = 0;
    QByteArray stream;             // the picture's compressed pixels, as Qt's writer writes them
};

// Has Qt's writer write picture and a stand-in in a document in memory and keeps the picture's
// image object; null when Qt wrote either otherwise than imageObjectIn reads it (a picture
// with transparency comes with a second image, its mask): such a picture is drawn as itself.
std::shared_ptr<const StandIn> standInFor(const QImage& picture);

// A stand-in's image object in a document, to be replaced by its picture's.
struct Replacement {
    ImageObject object;
    std::shared_ptr<const StandIn> standIn;
};

// Puts each replacement's picture dictionary (with the stand-in's /Length line) and stream in
// place of the stand-in's, writes the new length into the length object and moves every
// cross-reference offset and the startxref value past a change by as many bytes as it added.
// False, and document unchanged, when the document's cross-reference table is not the one Qt's
// writer writes or a replacement does not name an image object of the document.
bool replaceStreams(QByteArray& document, std::vector<Replacement> replacements);

} // namespace PdfPictureStreams
