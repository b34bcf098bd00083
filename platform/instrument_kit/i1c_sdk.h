/* The C functions of the instrument SDK (libi1C.so inside Frameworks/i1C.framework) that
   the kit binds. Every Int32 answer is a result code, 0 meaning no error, except
   GetNumberOfAvailableSamples, which answers a count. Texts are UTF-8 and NUL-terminated. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*I1_IsConnected_t)(void);
/* The option's value, the empty text when there is none; valid until the next call into
   the SDK from the same thread. */
typedef const char* (*I1_GetOption_t)(const char* key);
typedef int32_t (*I1_SetOption_t)(const char* key, const char* value);
typedef int32_t (*I1_KeyPressed_t)(void);
typedef int32_t (*I1_Calibrate_t)(void);
typedef int32_t (*I1_TriggerMeasurement_t)(void);
typedef int32_t (*I1_GetNumberOfAvailableSamples_t)(void);
/* Writes the three single-precision values of sample index (from 0), in host byte order,
   to values[0..2]. */
typedef int32_t (*I1_GetTriStimulus_t)(float* values, int32_t index);

#ifdef __cplusplus
}
#endif
