// The instrument kit: binds the instrument SDK (libi1C.so inside an "i1C.framework" folder)
// at run time and forwards each operation to the SDK's C function of the same name with the
// prefix "I1_". While no SDK is bound every Int32 operation answers -1 and GetOption the
// empty text. The kit itself is not thread-safe; its user serialises the calls.
#pragma once

#include "platform/instrument_kit/i1c_sdk.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <cstdint>

class EyeOneMBS {
public:
    // Name of the SDK's library file inside the framework folder.
    static constexpr const char* libraryFileName = "libi1C.so";

    EyeOneMBS() = default;
    EyeOneMBS(const EyeOneMBS&) = delete;
    EyeOneMBS& operator=(const EyeOneMBS&) = delete;

    // Binds the SDK in the framework folder; true when the library loaded and every SDK
    // function was found. Once bound, the kit stays bound and later calls answer true.
    bool LoadFrameworkFile(const QString& frameworkpath);

    int32_t IsConnected();
    QString GetOption(const QString& key);
    int32_t SetOption(const QString& key, const QString& value);
    int32_t KeyPressed();
    int32_t Calibrate();
    int32_t TriggerMeasurement();
    int32_t GetNumberOfAvailableSamples();
    // Fills the first 12 bytes of values with the three singles of sample axIndex when the
    // SDK answers 0. A buffer shorter than 12 bytes is refused with 10 (invalid argument).
    int32_t GetTriStimulus(QByteArray& values, int32_t axIndex);

private:
    bool bound_ = false;
    QLibrary library_;
    I1_IsConnected_t isConnected_ = nullptr;
    I1_GetOption_t getOption_ = nullptr;
    I1_SetOption_t setOption_ = nullptr;
    I1_KeyPressed_t keyPressed_ = nullptr;
    I1_Calibrate_t calibrate_ = nullptr;
    I1_TriggerMeasurement_t triggerMeasurement_ = nullptr;
    I1_GetNumberOfAvailableSamples_t getNumberOfAvailableSamples_ = nullptr;
    I1_GetTriStimulus_t getTriStimulus_ = nullptr;
};
