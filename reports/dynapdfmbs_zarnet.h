// The report's PDF document: the kit's document class, plus the list of installed fonts
// that may be embedded (filled while the kit enumerates the host's fonts) and the error
// event shown to the user.
#pragma once

#include "platform/pdf_kit/dynapdfmbs.h"

#include <QString>
#include <vector>

class DynaPDFMBS_zarnet : public DynapdfMBS {
public:
    // For every embeddable font that the report could choose (one whose PostScript or family
    // name PdfReport::isReportFontName accepts), in the enumeration's order: its PostScript
    // name, then its family name. The font choice looks for no other name, and leaving the
    // others out spares opening every installed font file to read its permission.
    std::vector<QString> fontsavailable;

    int32_t Event_EnumHostFontEx(const QString& familyName, const QString& postScriptName, int32_t style,
                                 int32_t baseType, const EmbeddingPermission& embeddable,
                                 const QString& fontFilePath) override;
    // Shows the library's message as it stands, OK only; all but a failed write of the file,
    // which the report writer tells in the interface language (PdfReport::makepdf).
    int32_t Event_Error(int32_t errorType, const QString& message, int32_t errorCode) override;
};
