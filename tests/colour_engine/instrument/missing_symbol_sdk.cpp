// An SDK library with every function the kit binds but I1_KeyPressed.
#include "platform/instrument_kit/i1c_sdk.h"

// Each function is exported with a C name and default visibility, so that it can be found by name
// when the library is loaded.
#define SDK_EXPORT extern "C" __attribute__((visibility("default")))

// Each function answers a fixed value; I1_GetOption ignores its key and always returns
// ScanningReflectance.
SDK_EXPORT int32_t I1_IsConnected(void) { return 0; }
SDK_EXPORT const char* I1_GetOption(const char*) { return "ScanningReflectance"; }
SDK_EXPORT int32_t I1_SetOption(const char*, const char*) { return 0; }
SDK_EXPORT int32_t I1_Calibrate(void) { return 0; }
SDK_EXPORT int32_t I1_TriggerMeasurement(void) { return 0; }
SDK_EXPORT int32_t I1_GetNumberOfAvailableSamples(void) { return 0; }
SDK_EXPORT int32_t I1_GetTriStimulus(float*, int32_t) { return 0; }
