// The installed fonts, listed from fontconfig's own cache once per run (listed again when
// fontconfig's configuration changes), and what the kit reads from a face's own file with
// FreeType: its embedding permission (fsType flags) and its family and style names. A face's
// file is opened only when one of these is asked for, once per run.
#include "platform/fontwarmup.h"
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/pdf_kit/fontfaces.h"

#include <QFile>
#include <QHash>
#include <QSet>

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

PdfKitFaces::Face readFace(FT_Library lib, const QString& path, int32_t faceIndex)
{
    PdfKitFaces::Face out;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, QFile::encodeName(path).constData(), faceIndex, &face) != 0)
        return out;
    out.opened = true;
    out.embeddable = faceMayBeEmbedded(face);
    out.scalable = (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0;
    if (face->family_name)
        out.family = QString::fromUtf8(face->family_name);
    if (face->style_name)
        out.style = QString::fromUtf8(face->style_name);
    FT_Done_Face(face);
    return out;
}

HostFont hostFont(FcPattern* p)
{
    HostFont f;
    f.family = fcString(p, FC_FAMILY);
    f.path = fcString(p, FC_FILE);
    f.faceIndex = fcInt(p, FC_INDEX, 0);
    f.postScriptName = fcString(p, FC_POSTSCRIPT_NAME);
    f.styleName = fcString(p, FC_STYLE);
    if (fcInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_BOLD)
        f.style |= DynapdfMBS::StyleBold;
    if (fcInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN)
        f.style |= DynapdfMBS::StyleItalic;
    const QString format = fcString(p, FC_FONTFORMAT);
    if (format == QLatin1String("TrueType"))
        f.baseType = DynapdfMBS::BaseTrueType;
    else if (format == QLatin1String("CFF"))
        f.baseType = DynapdfMBS::BaseOpenType;
    else if (format == QLatin1String("Type 1"))
        f.baseType = DynapdfMBS::BaseType1;
    else
        f.baseType = DynapdfMBS::BaseOther;
    // Only an outline face can be embedded; the others are refused without opening them.
    FcBool outline = FcFalse;
    FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
    if (!outline)
        f.embeddable = false;
    return f;
}

// Every face of the configuration's system and application font sets, read straight from
// the sets fontconfig keeps (its cache): a listing through FcFontList would copy every
// pattern first. A face listed twice with the same values (a font file an application loaded
// again) is listed once, as FcFontList does.
std::vector<HostFont> listFromFontconfig(FcConfig* config)
{
    std::vector<HostFont> out;
    QSet<QString> seen;
    for (FcSetName which : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(config, which);
        if (!set)
            continue;
        out.reserve(out.size() + static_cast<size_t>(set->nfont));
        for (int i = 0; i < set->nfont; ++i) {
            HostFont f = hostFont(set->fonts[i]);
            if (f.family.isEmpty() || f.path.isEmpty())
                continue;
            const QString key = f.path + QChar(0) + QString::number(f.faceIndex) + QChar(0) + f.family + QChar(0)
                                + f.postScriptName + QChar(0) + f.styleName + QChar(0)
                                + QString::number(f.style * 16 + f.baseType * 2 + (f.embeddable.has_value() ? 1 : 0));
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.push_back(std::move(f));
        }
    }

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

// The last list read and the state of fontconfig it was read from. The configuration is held
// by a reference, so that a newer one can never take its address; fonts an application adds
// to it (the GUI library does, for every font file it loads) change the counts.
struct ListedFonts {
    FcConfig* config = nullptr;
    int systemFonts = -1;
    int applicationFonts = -1;
    std::vector<HostFont> fonts;
};

int fontCount(FcConfig* config, FcSetName which)
{
    const FcFontSet* set = FcConfigGetFonts(config, which);
    return set ? set->nfont : 0;
}

} // namespace

namespace PdfKitFaces {

const Face& face(const QString& path, int32_t faceIndex)
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    static QHash<QPair<QString, int32_t>, Face> faces;
    const QPair<QString, int32_t> key(path, faceIndex);
    auto it = faces.find(key);
    if (it == faces.end())
        it = faces.insert(key, lib ? readFace(lib, path, faceIndex) : Face());
    return *it;
}

} // namespace PdfKitFaces

bool DynapdfMBS::fontMayBeEmbedded(const QString& path, int32_t faceIndex)
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0)
        return false;
    const bool allowed = readFace(lib, path, faceIndex).embeddable;
    FT_Done_FreeType(lib);
    return allowed;
}

bool DynapdfMBS::mayBeEmbedded(const HostFont& font)
{
    if (font.embeddable)
        return *font.embeddable;
    return PdfKitFaces::face(font.path, font.faceIndex).embeddable;
}

EmbeddingPermission::operator bool() const
{
    return DynapdfMBS::mayBeEmbedded(*font_);
}

std::vector<HostFont> DynapdfMBS::installedFonts()
{
    if (hostFontsHandler)
        return hostFontsHandler();

    static ListedFonts listed;
    // The configuration in force, loaded by the program's one loader of it unless it is
    // loaded already; then fonts installed or removed since it was loaded are taken in, as a
    // listing of fontconfig's own current configuration does (checked at its rescan interval).
    if (!Platform::loadSharedFontconfig() || !FcInitBringUptoDate())
        return {};
    FcConfig* config = FcConfigReference(nullptr);
    if (!config)
        return {};
    const int systemFonts = fontCount(config, FcSetSystem);
    const int applicationFonts = fontCount(config, FcSetApplication);
    if (config != listed.config || systemFonts != listed.systemFonts || applicationFonts != listed.applicationFonts) {
        listed.fonts = listFromFontconfig(config);
        if (listed.config)
            FcConfigDestroy(listed.config);
        listed.config = config;
        listed.systemFonts = systemFonts;
        listed.applicationFonts = applicationFonts;
    } else {
        FcConfigDestroy(config);
    }
    return listed.fonts;
}
