/*
 * Answers two PDF kit events: host font enumeration keeps the names of embeddable report fonts in
 * fontsavailable, and errors other than a failed write go to a message box.
 */
#include "reports/dynapdfmbs_zarnet.h"

#include "platform/platform.h"
#include "reports/pdfreport.h"

int32_t DynaPDFMBS_zarnet::Event_EnumHostFontEx(const QString& familyName, const QString& postScriptName, int32_t,
                                                int32_t, const EmbeddingPermission& embeddable, const QString&)
{
    // Reading the permission opens the font's file; the report looks for no other names.
    if ((PdfReport::isReportFontName(postScriptName) || PdfReport::isReportFontName(familyName)) && embeddable) {
        // Both names are kept, so a lookup by either one finds the font.
        fontsavailable.push_back(postScriptName);
        fontsavailable.push_back(familyName);
    }
    return 0;
}

int32_t DynaPDFMBS_zarnet::Event_Error(int32_t errorType, const QString& message, int32_t)
{
    if (errorType != ErrWrite)
        Platform::MsgBox(message);
    return 0;
}
