// What the PDF kit reads from a font file's face with FreeType, read once per run and kept:
// the kit's own files use it; the rest of the program goes through DynapdfMBS.
#pragma once

#include <QString>
#include <cstdint>

namespace PdfKitFaces {

struct Face {
    bool opened = false;      // FreeType could open the face
    bool scalable = false;
    bool embeddable = false;  // scalable, and its fsType flags allow embedding its outlines
    QString family;           // the family and style names the file gives the face
    QString style;
};

// The face faceIndex of the font file path, opened the first time it is asked for.
const Face& face(const QString& path, int32_t faceIndex);

} // namespace PdfKitFaces
