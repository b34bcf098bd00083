/*
 * Binds the SDK's library from a framework folder with QLibrary, resolves all eight functions, and
 * only then marks the kit bound. Each operation checks bound_ first: unbound, it answers -1 (or
 * the empty text) without touching a pointer; bound, it converts QStrings to UTF-8 and forwards
 * the call.
 */
#include "platform/instrument_kit/eyeonembs.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {

// Answered by every Int32 operation while unbound; 10 is the SDK's code for an invalid argument.
constexpr int32_t unbound = -1;
constexpr int32_t invalidArgument = 10;

template <typename F>
bool resolve(QLibrary& library, const char* name, F& out)
{
    // QLibrary::resolve gives null for a missing symbol, so a false here means the function is
    // absent.
    out = reinterpret_cast<F>(library.resolve(name));
    return out != nullptr;
}

} // namespace

bool EyeOneMBS::LoadFrameworkFile(const QString& frameworkpath)
{
    // A second load neither reloads nor rebinds the library that is already in use.
    if (bound_)
        return true;
    if (frameworkpath.isEmpty())
        return false;
    // For example "/x/i1C.framework" becomes "/x/i1C.framework/libi1C.so".
    const QString file = QDir(frameworkpath).filePath(QString::fromLatin1(libraryFileName));
    // An absolute path that exists: QLibrary must not go looking elsewhere for the name.
    if (!QFileInfo(file).isFile())
        return false;
    library_.setFileName(QFileInfo(file).absoluteFilePath());
    if (!library_.load())
        return false;
    const bool all = resolve(library_, "I1_IsConnected", isConnected_)
        && resolve(library_, "I1_GetOption", getOption_)
        && resolve(library_, "I1_SetOption", setOption_)
        && resolve(library_, "I1_KeyPressed", keyPressed_)
        && resolve(library_, "I1_Calibrate", calibrate_)
        && resolve(library_, "I1_TriggerMeasurement", triggerMeasurement_)
        && resolve(library_, "I1_GetNumberOfAvailableSamples", getNumberOfAvailableSamples_)
        && resolve(library_, "I1_GetTriStimulus", getTriStimulus_);
    // All pointers are cleared before unloading, so none points into a library that is gone;
    // bound_ stays false and a later call may try again.
    if (!all) {
        isConnected_ = nullptr;
        getOption_ = nullptr;
        setOption_ = nullptr;
        keyPressed_ = nullptr;
        calibrate_ = nullptr;
        triggerMeasurement_ = nullptr;
        getNumberOfAvailableSamples_ = nullptr;
        getTriStimulus_ = nullptr;
        library_.unload();
        return false;
    }
    bound_ = true;
    return true;
}

int32_t EyeOneMBS::IsConnected()
{
    return bound_ ? isConnected_() : unbound;
}

QString EyeOneMBS::GetOption(const QString& key)
{
    if (!bound_)
        return QString();
    // The byte array lives to the end of the call, so the pointer handed to the SDK stays valid.
    const QByteArray k = key.toUtf8();
    const char* value = getOption_(k.constData());
    // The SDK's text is copied at once, as it is valid only until this thread's next SDK call.
    return value ? QString::fromUtf8(value) : QString();
}

int32_t EyeOneMBS::SetOption(const QString& key, const QString& value)
{
    if (!bound_)
        return unbound;
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.toUtf8();
    return setOption_(k.constData(), v.constData());
}

int32_t EyeOneMBS::KeyPressed()
{
    return bound_ ? keyPressed_() : unbound;
}

int32_t EyeOneMBS::Calibrate()
{
    return bound_ ? calibrate_() : unbound;
}

int32_t EyeOneMBS::TriggerMeasurement()
{
    return bound_ ? triggerMeasurement_() : unbound;
}

int32_t EyeOneMBS::GetNumberOfAvailableSamples()
{
    return bound_ ? getNumberOfAvailableSamples_() : unbound;
}

int32_t EyeOneMBS::GetTriStimulus(QByteArray& values, int32_t axIndex)
{
    if (!bound_)
        return unbound;
    // 12 bytes are three 4-byte floats.
    if (values.size() < 12)
        return invalidArgument;
    float sample[3] = {0.0f, 0.0f, 0.0f};
    const int32_t code = getTriStimulus_(sample, axIndex);
    // On a nonzero code values is left unchanged.
    if (code == 0)
        std::memcpy(values.data(), sample, sizeof sample);
    return code;
}
