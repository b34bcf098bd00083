#include "reports/dynapdfmbs_zarnet.h"

#include "platform/platform.h"

int32_t DynaPDFMBS_zarnet::Event_EnumHostFontEx(const QString& familyName, const QString& postScriptName, int32_t,
                                                int32_t, bool embeddable, const QString&)
{
    if (embeddable) {
        fontsavailable.push_back(postScriptName);
        fontsavailable.push_back(familyName);
    }
    return 0;
}

int32_t DynaPDFMBS_zarnet::Event_Error(int32_t, const QString& message, int32_t)
{
    Platform::MsgBox(message);
    return 0;
}
