// The installed fonts, listed through fontconfig, with the embedding permission each face's
// own fsType flags give (read with FreeType). What FreeType reads of a face is kept for the
// life of the process and read again only when the font file changes.
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/regular_file.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TYPE1_TABLES_H

namespace {

QString fcString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

int fcInt(FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

bool fsTypeAllowsEmbedding(FT_Face face)
{
    const FT_UShort flags = FT_Get_FSType_Flags(face);
    return (flags & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) == 0 && (flags & FT_FSTYPE_BITMAP_EMBEDDING_ONLY) == 0;
}

// What FreeType tells of one face of a font file.
struct FaceFacts {
    bool opened = false;      // FreeType could open the face
    bool embeddable = false;  // scalable, and its fsType flags allow embedding
    QString postScriptName;
};

FaceFacts readFace(FT_Library lib, const QString& path, int faceIndex)
{
    FaceFacts facts;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, QFile::encodeName(path).constData(), faceIndex, &face) != 0)
        return facts;
    facts.opened = true;
    facts.embeddable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0 && fsTypeAllowsEmbedding(face);
    if (const char* ps = FT_Get_Postscript_Name(face))
        facts.postScriptName = QString::fromUtf8(ps);
    FT_Done_Face(face);
    return facts;
}

// The faces read so far, by file and face index, each with the identity its file had when
// it was read: a report lists every installed font, and opening each file again for every
// report would cost more than the report itself.
class FaceCache {
public:
    ~FaceCache()
    {
        if (lib_)
            FT_Done_FreeType(lib_);
    }

    FaceFacts facts(const QString& path, int faceIndex)
    {
        const RegularFile::Identity identity = RegularFile::identify(QFile::encodeName(path).toStdString());
        const Key key{path, faceIndex};
        QMutexLocker guard(&mutex_);
        if (const auto it = entries_.constFind(key); it != entries_.constEnd() && it->identity == identity)
            return it->facts;
        if (!lib_ && FT_Init_FreeType(&lib_) != 0) {
            lib_ = nullptr;
            return FaceFacts{};
        }
        const FaceFacts facts = readFace(lib_, path, faceIndex);
        entries_.insert(key, Entry{identity, facts});
        return facts;
    }

private:
    using Key = std::pair<QString, int>;
    struct Entry {
        RegularFile::Identity identity;
        FaceFacts facts;
    };
    QMutex mutex_;
    FT_Library lib_ = nullptr;
    QHash<Key, Entry> entries_;
};

FaceCache& faceCache()
{
    static FaceCache cache;
    return cache;
}

} // namespace

bool DynapdfMBS::fontMayBeEmbedded(const QString& path, int32_t faceIndex)
{
    return faceCache().facts(path, faceIndex).embeddable;
}

std::vector<HostFont> DynapdfMBS::installedFonts()
{
    if (hostFontsHandler)
        return hostFontsHandler();

    std::vector<HostFont> out;
    if (!FcInit())
        return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_STYLE, FC_SLANT, FC_WEIGHT, FC_FILE,
                                            FC_INDEX, FC_FONTFORMAT, FC_OUTLINE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set)
        return out;

    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        HostFont f;
        f.family = fcString(p, FC_FAMILY);
        f.path = fcString(p, FC_FILE);
        f.faceIndex = fcInt(p, FC_INDEX, 0);
        f.postScriptName = fcString(p, FC_POSTSCRIPT_NAME);
        if (f.family.isEmpty() || f.path.isEmpty())
            continue;
        if (fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD)
            f.style |= StyleBold;
        if (fcInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN)
            f.style |= StyleItalic;
        const QString format = fcString(p, FC_FONTFORMAT);
        if (format == QLatin1String("TrueType"))
            f.baseType = BaseTrueType;
        else if (format == QLatin1String("CFF"))
            f.baseType = BaseOpenType;
        else if (format == QLatin1String("Type 1"))
            f.baseType = BaseType1;
        else
            f.baseType = BaseOther;
        FcBool outline = FcFalse;
        FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
        if (outline) {
            const FaceFacts facts = faceCache().facts(f.path, f.faceIndex);
            if (facts.opened) {
                f.embeddable = facts.embeddable;
                if (f.postScriptName.isEmpty() && !facts.postScriptName.isNull())
                    f.postScriptName = facts.postScriptName;
            }
        }
        out.push_back(std::move(f));
    }
    FcFontSetDestroy(set);

    // fontconfig lists in no fixed order; a stable order gives the same font choice on
    // every run of the same machine.
    std::stable_sort(out.begin(), out.end(), [](const HostFont& a, const HostFont& b) {
        if (a.family != b.family)
            return a.family < b.family;
        if (a.style != b.style)
            return a.style < b.style;
        if (a.path != b.path)
            return a.path < b.path;
        return a.faceIndex < b.faceIndex;
    });
    return out;
}
