// The installed fonts, listed through fontconfig, with the embedding permission each face's
// own fsType flags give (read with FreeType).
#include "platform/pdf_kit/dynapdfmbs.h"

#include <QFile>

#include <algorithm>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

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

// A scalable face whose own fsType flags allow embedding its outlines.
bool faceMayBeEmbedded(FT_Face face)
{
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) == 0)
        return false;
    const FT_UShort flags = FT_Get_FSType_Flags(face);
    return (flags & FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING) == 0 && (flags & FT_FSTYPE_BITMAP_EMBEDDING_ONLY) == 0;
}

} // namespace

bool DynapdfMBS::fontMayBeEmbedded(const QString& path, int32_t faceIndex)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return false;
    bool allowed = false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, QFile::encodeName(path).constData(), faceIndex, &face) == 0) {
        allowed = faceMayBeEmbedded(face);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return allowed;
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

    FT_Library lib = nullptr;
    const bool haveFreeType = FT_Init_FreeType(&lib) == 0;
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
        if (haveFreeType && outline) {
            FT_Face face = nullptr;
            if (FT_New_Face(lib, QFile::encodeName(f.path).constData(), f.faceIndex, &face) == 0) {
                f.embeddable = faceMayBeEmbedded(face);
                if (f.postScriptName.isEmpty())
                    if (const char* ps = FT_Get_Postscript_Name(face))
                        f.postScriptName = QString::fromUtf8(ps);
                FT_Done_Face(face);
            }
        }
        out.push_back(std::move(f));
    }
    if (haveFreeType)
        FT_Done_FreeType(lib);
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
