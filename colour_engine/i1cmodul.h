// The instrument layer: the program's only road to the measuring instrument. It owns the one
// kit object and hides it behind plain operations. A guarded operation first tests the
// connection and, when no usable instrument is attached, answers a neutral value without
// calling the kit. Every kit call holds kitMutex(), so calls from the user-interface thread
// and from the calibration worker never overlap.
#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class EyeOneMBS;

namespace I1CModul {

// The instrument lock: recursive per thread, and able to let go of a thread that no longer
// counts. A calibration given up after its time-out may stay inside the kit for good;
// releasing its thread lets the rest of the program use the instrument again, and that
// thread's later locks and unlocks pass through without holding anything.
class KitLock {
public:
    void lock();
    void unlock();
    // Lets go of the thread's hold, now and for its later locks. Any thread may call it.
    void release(Qt::HANDLE thread);
    // Ends release for a thread that has finished (its handle may be given to a new thread).
    void forget(Qt::HANDLE thread);

    // True when the calling thread holds the lock (a released thread holds nothing).
    bool heldByCurrentThread();

    // Test seam: called, inside the lock's own bookkeeping, when a thread is about to wait
    // for another thread's hold. It must not take the lock itself.
    std::function<void()> waitHook;
    // Test seam: called on a thread whose last hold has just ended, after the lock is free and
    // outside its bookkeeping, so it may let another thread take the lock before going on.
    std::function<void()> freeHook;

private:
    QMutex mutex_;
    QWaitCondition free_;
    Qt::HANDLE owner_ = nullptr;
    int depth_ = 0;
    std::vector<Qt::HANDLE> released_;
};

// The kit object, created by i1initialise; null before it. Nothing outside this layer calls
// the kit: this is for the layer's own tests, which check the kit's raw answers.
EyeOneMBS* kitObject();
// Puts a kit object with no SDK bound in place, as an i1initialise that found no SDK leaves
// it: every operation then sees no instrument attached.
void resetUnbound();
// Drops the kit object: the operations are back where they were before i1initialise.
void dropKit();

// Creates the kit object, raises the open-file limit and binds the SDK in the package's
// "Frameworks/i1C.framework" folder. False when the SDK cannot be bound; when the package or
// its Frameworks folder cannot be had it also shows "Error in I1 Init".
bool i1initialise();

// The connection test: an instrument answers and can scan strips in reflectance.
bool I1IsConnected();
// Sends the seven measuring options, each guarded by itself.
void I1_Setup();
int32_t I1SetOption(const QString& key, const QString& value);
QString I1GetOption(const QString& key);
QString I1GetDeviceInfo(const QString& key);
// The first 6 characters of the serial number (the whole text when it is shorter).
QString i1GetSerialNumber();
int32_t I1Calibrate();
int32_t I1TriggerMeasurement();
int32_t I1GetNumberOfAvailableSamples();
// Reads sample axIndex into values (L, a, b). Not guarded. On a non-zero code the values
// are left as they were.
int32_t I1GetTriStimulus(std::span<float, 3> values, int32_t axIndex);
// True (after one alert sound) when the instrument's button was pressed.
bool I1KeyPressed();
// Sends "Reset" with the text; does nothing before the kit object exists or while a
// calibration worker is still inside the kit.
void I1Reset(const QString& text);
// The name of a result code 0 to 11; the empty text for any other code.
QString I1GetErrorType(int32_t code);

// Held around every kit call. The calibration worker holds it for its whole body.
KitLock& kitMutex();

} // namespace I1CModul
