/*
 * Builds the test environment for the instrument layer. It loads the simulator library, can link
 * it into the temporary package under the kit's library name, and sends beeps, message boxes and
 * the calibration status hook to counters and App. Many members forward to functions the simulator
 * exports, which TestSupport::symbol finds by name. The simulator is handed callerHoldsKitLock so
 * that it can ask whether the kit mutex is held, and the destructor turns calls it logged as
 * unlocked into a test failure. chartBytes writes chart files in the big-endian layout the helpers
 * below encode.
 */
#include "instrument_fixture.h"
#include "support/test_support.h"

#include "app_shell/app.h"
#include "colour_engine/calibratethread.h"
#include "colour_engine/i1cmodul.h"
#include "platform/instrument_kit/eyeonembs.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QtEndian>
#include <cstring>
#include <stdexcept>

namespace InstrumentTest {

namespace {

using LogFn = const char* (*)();
using IntFn = int32_t (*)();
using VoidFn = void (*)();
using LockCheckFn = int32_t (*)();

using TestSupport::symbol;

// Length-prefixed string: one byte holding the length, then the bytes, so the length must fit in
// that single byte.
void putString(QByteArray& out, const QByteArray& s)
{
    out.append(static_cast<char>(s.size()));
    out.append(s);
}

// Writes the float's raw bits with the most significant byte first, so 2.5f becomes 40 20 00 00.
// memcpy reads the bits without breaking aliasing rules.
void putSingle(QByteArray& out, float v)
{
    quint32 u;
    std::memcpy(&u, &v, 4);
    const quint32 be = qToBigEndian(u);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

// The same for a double, in eight bytes.
void putDouble(QByteArray& out, double v)
{
    quint64 u;
    std::memcpy(&u, &v, 8);
    const quint64 be = qToBigEndian(u);
    out.append(reinterpret_cast<const char*>(&be), 8);
}

// Given to the simulator as its lock check: answers 1 only when the calling thread holds the kit
// mutex.
int32_t callerHoldsKitLock()
{
    return I1CModul::kitMutex().heldByCurrentThread() ? 1 : 0;
}

} // namespace

// Layout: header string, name, then per-row and row counts of one byte each, five bytes 1 to 5,
// and four floats. Each patch then has four zero bytes, four doubles, its Lab triple and a zero
// byte, followed by a trailer. labs needs perRow*rows entries, since at() throws on a short
// vector. With 2 per row and 3 rows, six patches are written: 0.0 fills the four doubles of
// patches 0, 2 and 4, and 100.0 fills them in patches 1, 3 and 5.
QByteArray chartBytes(const QString& name, int perRow, int rows, const std::vector<LabTriple>& labs)
{
    QByteArray out;
    putString(out, "ISOVelicant1.5");
    putString(out, name.toUtf8());
    out.append(static_cast<char>(perRow));
    out.append(static_cast<char>(rows));
    for (int n : {1, 2, 3, 4, 5})
        out.append(static_cast<char>(n));
    for (float t : {3.0f, 3.0f, 6.0f, 5.0f})
        putSingle(out, t);
    for (int k = 0; k < perRow * rows; ++k) {
        out.append(QByteArray(4, '\0'));
        for (int i = 0; i < 4; ++i)
            putDouble(out, k % 2 ? 100.0 : 0.0);
        const LabTriple lab = labs.at(static_cast<size_t>(k));
        putDouble(out, lab.L);
        putDouble(out, lab.a);
        putDouble(out, lab.b);
        out.append('\0');
    }
    out.append('\0');
    putSingle(out, 2.5f);
    putSingle(out, 1.5f);
    putString(out, "EOF");
    return out;
}

int32_t rawIsConnected()
{
    // The kit mutex is taken here, as the layer takes it, so the simulator's lock check counts
    // this call as locked.
    QMutexLocker lock(&I1CModul::kitMutex());
    return I1CModul::kitObject()->IsConnected();
}

SimEnvironment::SimEnvironment(bool withSimulator)
    : simulator_(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY))
{
    // A missing library throws, so the test stops before any handler or hook is installed.
    if (!simulator_.load())
        throw std::runtime_error("simulator library not found: " QV_TEST_SIMULATOR_LIBRARY);
    if (withSimulator) {
        // The folder is made first so that the link has a place to go.
        QDir().mkpath(frameworkFolder());
        QFile::link(QStringLiteral(QV_TEST_SIMULATOR_LIBRARY), frameworkFolder() + QStringLiteral("/libi1C.so"));
    }
    QDir().mkpath(chartsFolder());
    // The handlers capture this object, so the destructor clears them before it is gone.
    Platform::beepHandler = [this] { ++beeps; };
    CalibrateThread::statusHook = &App::storeI1status;
    Platform::msgBoxHandler = [this](const Platform::MessageBoxCall& call) {
        messages << call.text;
        return Platform::MsgOK;
    };
    symbol<void (*)(LockCheckFn)>(simulator_, "I1SIM_SetLockCheck")(&callerHoldsKitLock);
    // The simulator reads the script first, and the log is cleared last so that each test starts
    // from an empty log.
    reload();
    clearLog();
}

SimEnvironment::~SimEnvironment()
{
    holdClock(false);   // a calibration still waiting on a held clock ends
    // Reported through ADD_FAILURE rather than thrown, since a destructor must not throw.
    const QStringList unlocked = takeUnlockedCalls();
    if (!unlocked.isEmpty())
        ADD_FAILURE() << "kit calls made without the instrument lock: " << unlocked.join(QStringLiteral(", ")).toStdString();
    symbol<void (*)(LockCheckFn)>(simulator_, "I1SIM_SetLockCheck")(nullptr);
    Platform::beepHandler = nullptr;
    Platform::msgBoxHandler = nullptr;
    CalibrateThread::statusHook = nullptr;
}

QString SimEnvironment::frameworkFolder() const
{
    return env.package() + QStringLiteral("/Frameworks/i1C.framework");
}

QString SimEnvironment::scriptPath() const
{
    return env.userFolder() + QStringLiteral("/instrument-simulator.txt");
}

QString SimEnvironment::chartsFolder() const
{
    return env.userFolder() + QStringLiteral("/Charts");
}

void SimEnvironment::setScript(const QString& text)
{
    QFile f(scriptPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write the script");
    // Closed before reload, so that the whole text is written when the simulator reads it.
    f.close();
    reload();
}

void SimEnvironment::removeScript()
{
    QFile::remove(scriptPath());
}

void SimEnvironment::writeChart(const QString& fileName, const QByteArray& bytes)
{
    QFile f(chartsFolder() + QLatin1Char('/') + fileName);
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the chart");
}

QStringList SimEnvironment::callLog()
{
    // Empty lines are dropped, so an empty log gives an empty list.
    return QString::fromUtf8(symbol<LogFn>(simulator_, "I1SIM_CallLog")()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SimEnvironment::clearLog()
{
    symbol<VoidFn>(simulator_, "I1SIM_ResetStatistics")();
}

int SimEnvironment::maxConcurrentCalls()
{
    return symbol<IntFn>(simulator_, "I1SIM_MaxConcurrentCalls")();
}

QStringList SimEnvironment::takeUnlockedCalls()
{
    return QString::fromUtf8(symbol<LogFn>(simulator_, "I1SIM_TakeUnlockedCalls")()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString SimEnvironment::scriptError()
{
    return QString::fromUtf8(symbol<LogFn>(simulator_, "I1SIM_ScriptError")());
}

void SimEnvironment::reload()
{
    symbol<VoidFn>(simulator_, "I1SIM_Reload")();
}

void SimEnvironment::holdClock(bool hold)
{
    symbol<void (*)(int32_t)>(simulator_, "I1SIM_HoldClock")(hold ? 1 : 0);
}

void SimEnvironment::advanceClock(double seconds)
{
    symbol<void (*)(double)>(simulator_, "I1SIM_AdvanceClock")(seconds);
}

} // namespace InstrumentTest
