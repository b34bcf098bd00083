/*
 * Keeps one EyeOneMBS object behind a file-local pointer and turns each instrument call into a
 * plain function. A guarded function first asks I1IsConnected, then runs its call through locked,
 * which holds kitMutex() for that one call. KitLock is the recursive per-thread lock behind
 * kitMutex(); threads given to release() pass through its lock and unlock without waiting or
 * counting. i1initialise, or resetUnbound, must run before any operation, because kit() throws
 * while the pointer is null.
 */
#include "colour_engine/i1cmodul.h"

#include "colour_engine/calibratethread.h"
#include "colour_engine/colourmanager.h"
#include "localisation/languages.h"
#include "platform/instrument_kit/eyeonembs.h"
#include "platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace I1CModul {

namespace {

// The one kit object.
std::unique_ptr<EyeOneMBS> i1;

constexpr unsigned long openFileLimit = 10000;

// The measuring options, sent in this order.
constexpr std::array<std::pair<const char*, const char*>, 7> measuringOptions{{
    {"MeasurementMode", "ScanningReflectance"},
    {"Recognition", "yes"},
    {"ColorSpaceDescription.Type", "CIELab"},
    {"Colorimetric.Illumination", "D50"},
    {"Colorimetric.Observer", "TwoDegree"},
    {"Colorimetric.WhiteBase", "Absolute"},
    {"Beep", "yes"},
}};

// Indexed by result code: code 3 gives "DeviceNotCalibrated" and code 11 gives "UnknownError";
// I1GetErrorType answers empty for any code outside 0 to 11.
constexpr std::array<const char*, 12> errorNames{
    "NoError", "DeviceNotReady", "DeviceNotConnected", "DeviceNotCalibrated",
    "KeyNotPressed", "NoSubstrateWhite", "WrongMeasureMode", "StripRecognitionFailed",
    "NoDataAvailable", "Exception", "InvalidArgument", "UnknownError",
};

// Throws before i1initialise or resetUnbound and after dropKit, so every locked call also throws
// then; I1Reset tests the pointer itself first to avoid this.
EyeOneMBS& kit()
{
    if (!i1)
        throw std::logic_error("instrument kit not created");
    return *i1;
}

// Runs one kit call under the instrument lock.
template <typename F>
auto locked(F&& call)
{
    // The lock is held until call returns, so the kit's answer is taken under it. Because the lock
    // is recursive per thread, a thread already holding it can still call these functions.
    QMutexLocker lock(&kitMutex());
    return call(kit());
}

void yieldOnce()
{
    if (ColourManager::yieldHook)
        ColourManager::yieldHook();
}

} // namespace

// A thread in released_ returns at once, without becoming owner or adding depth. Otherwise the
// thread takes a free lock or deepens its own hold, and waits while another thread owns it. Two
// nested locks give depth 2, and the hold ends only after two unlocks.
void KitLock::lock()
{
    QMutexLocker guard(&mutex_);
    const Qt::HANDLE self = QThread::currentThreadId();
    for (;;) {
        if (std::find(released_.begin(), released_.end(), self) != released_.end())
            return;
        if (!owner_ || owner_ == self)
            break;
        // waitHook runs with mutex_ held, so calling any KitLock method from it would block on
        // mutex_.
        if (waitHook)
            waitHook();
        // wait gives up mutex_ while asleep; on waking, the loop checks release and ownership
        // again.
        free_.wait(&mutex_);
    }
    owner_ = self;
    ++depth_;
}

void KitLock::unlock()
{
    bool freed = false;
    {
        QMutexLocker guard(&mutex_);
        if (owner_ != QThread::currentThreadId())
            return;   // a released thread holds nothing
        if (--depth_ == 0) {
            owner_ = nullptr;
            // Only the last unlock frees the lock and wakes the waiters; freeHook runs after the
            // block, once mutex_ is let go.
            free_.wakeAll();
            freed = true;
        }
    }
    if (freed && freeHook)
        freeHook();
}

bool KitLock::heldByCurrentThread()
{
    QMutexLocker guard(&mutex_);
    return owner_ == QThread::currentThreadId();
}

void KitLock::release(Qt::HANDLE thread)
{
    QMutexLocker guard(&mutex_);
    if (std::find(released_.begin(), released_.end(), thread) == released_.end())
        released_.push_back(thread);
    // An owning thread loses its whole hold at once, whatever its depth; wakeAll lets a waiting
    // released thread return and lets other threads take the lock.
    if (owner_ == thread) {
        owner_ = nullptr;
        depth_ = 0;
    }
    free_.wakeAll();
}

void KitLock::forget(Qt::HANDLE thread)
{
    QMutexLocker guard(&mutex_);
    // Afterwards that handle's lock calls block and count again like any other thread's.
    std::erase(released_, thread);
}

EyeOneMBS* kitObject()
{
    return i1.get();
}

void resetUnbound()
{
    i1 = std::make_unique<EyeOneMBS>();
}

void dropKit()
{
    i1.reset();
}

KitLock& kitMutex()
{
    static KitLock lock;
    return lock;
}

bool i1initialise()
{
    // The object is made before any check, so when binding fails it stays in place unbound and
    // kit() does not throw later.
    i1 = std::make_unique<EyeOneMBS>();
    Platform::RaiseOpenFileLimit(openFileLimit);
    // The package is the executable's folder's parent; the SDK lies in its Frameworks folder.
    const QString package = Platform::PackageFolder();
    const QString frameworks = package.isEmpty() ? QString() : QDir(package).filePath(QStringLiteral("Frameworks"));
    // An empty package also leaves frameworks empty; any failed check shows the message and
    // returns without calling the kit.
    if (package.isEmpty() || !QFileInfo(package).isDir() || !QFileInfo(frameworks).isDir()) {
        Platform::MsgBox(Languages::getlang(Languages::lang_msgbox_errinitregappl1()));
        return false;
    }
    const QString framework = QDir(frameworks).filePath(QStringLiteral("i1C.framework"));
    QMutexLocker lock(&kitMutex());
    return i1->LoadFrameworkFile(framework);
}

bool I1IsConnected()
{
    return locked([](EyeOneMBS& k) {
        // A non-zero IsConnected answer counts as not connected; both kit calls share one hold of
        // the lock.
        if (k.IsConnected() != 0)
            return false;
        const QString modes = k.GetOption(QStringLiteral("AvailableMeasurementModes"));
        return modes.contains(QStringLiteral("ScanningReflectance"), Qt::CaseInsensitive);
    });
}

void I1_Setup()
{
    // Each option checks the connection again; results are not checked, and a lost instrument
    // makes the remaining options be skipped.
    for (const auto& [key, value] : measuringOptions)
        I1SetOption(QString::fromLatin1(key), QString::fromLatin1(value));
}

int32_t I1SetOption(const QString& key, const QString& value)
{
    if (!I1IsConnected())
        return 0;
    return locked([&](EyeOneMBS& k) { return k.SetOption(key, value); });
}

QString I1GetOption(const QString& key)
{
    if (!I1IsConnected())
        return QString();
    const QString text = locked([&](EyeOneMBS& k) { return k.GetOption(key); });
    // The text's bytes as they stand, up to the end of the kit's text.
    const QByteArray bytes = text.toUtf8();
    // An empty answer comes back as a null text, the same as when no instrument is attached.
    if (bytes.isEmpty())
        return QString();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString I1GetDeviceInfo(const QString& key)
{
    return I1GetOption(key);
}

QString i1GetSerialNumber()
{
    return I1GetDeviceInfo(QStringLiteral("SerialNumber")).left(6);
}

int32_t I1Calibrate()
{
    if (!I1IsConnected())
        return 0;
    return locked([](EyeOneMBS& k) { return k.Calibrate(); });
}

int32_t I1TriggerMeasurement()
{
    if (!I1IsConnected())
        return 0;
    return locked([](EyeOneMBS& k) { return k.TriggerMeasurement(); });
}

int32_t I1GetNumberOfAvailableSamples()
{
    if (!I1IsConnected())
        return 0;
    return locked([](EyeOneMBS& k) { return k.GetNumberOfAvailableSamples(); });
}

int32_t I1GetTriStimulus(std::span<float, 3> values, int32_t axIndex)
{
    // The three floats are copied from byte offsets 0, 4 and 8, and only when the kit answers 0;
    // yieldOnce runs after each one.
    QByteArray buffer(12, '\0');
    const int32_t code = locked([&](EyeOneMBS& k) { return k.GetTriStimulus(buffer, axIndex); });
    if (code != 0)
        return code;
    for (int k = 0; k < 3; ++k) {
        float v;
        std::memcpy(&v, buffer.constData() + 4 * k, sizeof v);
        values[k] = v;
        yieldOnce();
    }
    return code;
}

bool I1KeyPressed()
{
    if (!I1IsConnected())
        return false;
    // The beep sounds after the lock has been let go.
    if (locked([](EyeOneMBS& k) { return k.KeyPressed(); }) != 0)
        return false;
    Platform::Beep();
    return true;
}

void I1Reset(const QString& text)
{
    // A calibration still inside the kit (one given up no longer holds the lock) would have
    // the reset cut into it.
    if (!i1 || CalibrateThread::stillRunning())
        return;
    // This call is not guarded by I1IsConnected, and the kit's answer is dropped.
    locked([&](EyeOneMBS& k) { return k.SetOption(QStringLiteral("Reset"), text); });
}

QString I1GetErrorType(int32_t code)
{
    if (code < 0 || code >= static_cast<int32_t>(errorNames.size()))
        return QString();
    return QString::fromLatin1(errorNames[static_cast<size_t>(code)]);
}

} // namespace I1CModul
