// A simulated strip-reading instrument behind the SDK's C functions. Without a script in the
// user's Quorvanel folder no instrument is attached; with a valid script one is, and it
// answers, calibrates and delivers scans as the script says. The script is read again
// whenever the file changes (writing it "plugs the instrument in", removing it unplugs it).
//
// Beside the SDK functions the library exports a few I1SIM_ functions that report what the
// program asked of it (call log, overlapping calls, calls made without the caller's lock) and
// let a test hold the simulator's clock and move it by hand; the program never uses them.

#include "platform/instrument_kit/i1c_sdk.h"
#include "platform/instrument_sim/sim_script.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define I1_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Clock = std::chrono::steady_clock;

// Result codes, named as the program names them.
constexpr int32_t NoError = 0;
constexpr int32_t DeviceNotConnected = 2;
constexpr int32_t DeviceNotCalibrated = 3;
constexpr int32_t KeyNotPressed = 4;
constexpr int32_t NoDataAvailable = 8;
constexpr int32_t InvalidArgument = 10;

constexpr std::size_t logLimit = 2000;
constexpr std::size_t maxScriptBytes = 1 << 20;

using FileIdentity = RegularFile::Identity;

struct State {
    std::mutex mutex;
    bool loaded = false;            // a script has been looked for at least once
    FileIdentity identity;
    bool attached = false;
    std::string scriptError;
    i1sim::Script script;
    std::map<std::string, std::string, i1sim::Caseless> setOptions;
    bool calibrated = false;
    std::size_t calibrationIndex = 0;
    std::size_t nextScan = 0;
    std::optional<Clock::time_point> waitStart;
    i1sim::Scan current;
    std::deque<std::string> log;
    std::string logText;
    std::vector<std::string> unlockedCalls;
    std::string unlockedText;
    std::string errorText;
    // I1_GetOption's last answer to each thread, which stays as it is until that thread asks
    // again (an ended thread's answer stays until its id is used again: a few short texts a
    // run). Kept here and not in thread-local storage: this library is loaded at run time,
    // where a thread-local object would live in dynamic TLS, which the sanitizer runtime of
    // the test build misreads at times (its leak checker then crashes at the program's exit).
    std::map<std::thread::id, std::string> optionAnswers;
    // The simulator's clock: the real one, or, while held, one that moves only by hand.
    bool clockHeld = false;
    Clock::time_point heldNow;
    std::condition_variable clockMoved;
};

State& state()
{
    static State s;
    return s;
}

std::atomic<int> inside{0};
std::atomic<int> maxInside{0};

// The test's question "does the calling thread hold the program's instrument lock?", asked
// at the start of every SDK call; null when no test asked for it.
using LockCheck = int32_t (*)();
std::atomic<LockCheck> lockCheck{nullptr};

// Counts the calls that are inside the library at once.
struct Entry {
    Entry()
    {
        const int now = ++inside;
        int seen = maxInside.load();
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
    }
    ~Entry() { --inside; }
};

std::string dataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

std::string userFolder()
{
    return dataHome() + "/Quorvanel";
}

std::string scriptPath()
{
    return userFolder() + "/instrument-simulator.txt";
}

void resetSession(State& s)
{
    s.setOptions.clear();
    s.calibrated = false;
    s.calibrationIndex = 0;
    s.nextScan = 0;
    s.waitStart.reset();
    s.current = i1sim::Scan();
}

// Reads the script again when the file changed since it was last read. Called with the
// state's mutex held.
void refresh(State& s, bool force = false)
{
    const std::string path = scriptPath();
    const FileIdentity id = RegularFile::identify(path);
    if (s.loaded && id == s.identity && !force)
        return;
    s.loaded = true;
    s.identity = id;
    s.attached = false;
    s.scriptError.clear();
    s.script = i1sim::Script();
    resetSession(s);
    if (!id.exists)
        return;
    // Only a regular file is read, and at most 1 MB of it: a FIFO named like the script
    // must never block the program that loaded this library.
    std::string text;
    const RegularFile::Status status = RegularFile::read(path, maxScriptBytes, true, text);
    std::string error;
    if (status == RegularFile::Status::TooLarge)
        error = "larger than 1 MB";
    else if (status != RegularFile::Status::Ok)
        error = RegularFile::describe(status);
    else if (i1sim::parseScript(text, userFolder() + "/Charts", s.script, error))
        s.attached = true;
    if (!s.attached) {
        s.scriptError = path + " " + error;
        // Reported once for each version of the file; the instrument stays unplugged.
        std::fprintf(stderr, "instrument simulator: %s; no instrument attached\n", s.scriptError.c_str());
        std::fflush(stderr);
    }
}

void record(State& s, std::string line)
{
    s.log.push_back(std::move(line));
    while (s.log.size() > logLimit)
        s.log.pop_front();
}

bool sameCaseless(const std::string& x, const std::string& y)
{
    const i1sim::Caseless less;
    return !less(x, y) && !less(y, x);
}

Clock::time_point now(const State& s)
{
    return s.clockHeld ? s.heldNow : Clock::now();
}

std::string text(const char* p)
{
    return p ? std::string(p) : std::string("(null)");
}

// The lines, each ended by a line feed, in text (which keeps them for the caller to read).
template <typename Lines>
const char* linesText(const Lines& lines, std::string& text)
{
    std::ostringstream out;
    for (const std::string& line : lines)
        out << line << '\n';
    text = out.str();
    return text.c_str();
}

bool callerHoldsLock()
{
    const LockCheck check = lockCheck.load();
    return !check || check() != 0;
}

// What every SDK function does first, for the whole call: counts itself inside the library,
// asks whether the caller holds its lock (before taking the state's lock, as the answer may
// need the caller's), holds the state's lock, reads a changed script again and logs the call.
struct SdkCall {
    explicit SdkCall(std::string line)
    {
        refresh(s);
        if (!callerLocked)
            s.unlockedCalls.push_back(line);
        record(s, std::move(line));
    }
    Entry entry;
    bool callerLocked = callerHoldsLock();
    State& s = state();
    std::unique_lock<std::mutex> lock{s.mutex};
};

} // namespace

I1_EXPORT int32_t I1_IsConnected(void)
{
    SdkCall call("I1_IsConnected");
    State& s = call.s;
    return s.attached ? NoError : DeviceNotConnected;
}

I1_EXPORT const char* I1_GetOption(const char* key)
{
    SdkCall call("I1_GetOption " + text(key));
    State& s = call.s;
    std::string& answer = s.optionAnswers[std::this_thread::get_id()];
    answer.clear();
    if (!s.attached || !key)
        return answer.c_str();
    if (auto it = s.setOptions.find(key); it != s.setOptions.end())
        answer = it->second;
    else if (auto so = s.script.options.find(key); so != s.script.options.end())
        answer = so->second;
    return answer.c_str();
}

I1_EXPORT int32_t I1_SetOption(const char* key, const char* value)
{
    SdkCall call("I1_SetOption " + text(key) + "=" + text(value));
    State& s = call.s;
    if (!s.attached)
        return DeviceNotConnected;
    if (!key || !value)
        return InvalidArgument;
    if (sameCaseless(key, "Reset")) {
        // Back to the state after plugging in: options and calibration are forgotten.
        const std::size_t scan = s.nextScan;
        resetSession(s);
        s.nextScan = scan;
        return NoError;
    }
    s.setOptions[key] = value;
    return NoError;
}

I1_EXPORT int32_t I1_KeyPressed(void)
{
    SdkCall call("I1_KeyPressed");
    State& s = call.s;
    if (!s.attached)
        return DeviceNotConnected;
    if (s.nextScan >= s.script.scans.size())
        return KeyNotPressed;
    // The user presses the button a set time after the program starts waiting for it.
    const Clock::time_point t = now(s);
    if (!s.waitStart)
        s.waitStart = t;
    if (t - *s.waitStart < std::chrono::duration<double>(s.script.pressAfter))
        return KeyNotPressed;
    s.waitStart.reset();
    return NoError;
}

I1_EXPORT int32_t I1_Calibrate(void)
{
    SdkCall call("I1_Calibrate");
    State& s = call.s;
    if (!s.attached)
        return DeviceNotConnected;
    i1sim::Calibration c;
    if (!s.script.calibrations.empty()) {
        const std::size_t i = std::min(s.calibrationIndex, s.script.calibrations.size() - 1);
        c = s.script.calibrations[i];
        ++s.calibrationIndex;
    }
    const FileIdentity version = s.identity;
    // The calibration takes its time on the calling thread, as a real one does, without
    // holding the state. On a held clock it ends once the clock has been moved far enough
    // (or let go).
    const auto duration = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.seconds));
    if (s.clockHeld) {
        const Clock::time_point end = s.heldNow + duration;
        s.clockMoved.wait(call.lock, [&] { return !s.clockHeld || s.heldNow >= end; });
    } else {
        call.lock.unlock();
        std::this_thread::sleep_for(duration);
        call.lock.lock();
    }
    if (!(s.identity == version) || !s.attached)
        return DeviceNotConnected;
    s.calibrated = c.code == NoError;
    return c.code;
}

I1_EXPORT int32_t I1_TriggerMeasurement(void)
{
    SdkCall call("I1_TriggerMeasurement");
    State& s = call.s;
    s.current = i1sim::Scan();
    s.waitStart.reset();
    if (!s.attached)
        return DeviceNotConnected;
    if (!s.calibrated)
        return DeviceNotCalibrated;
    if (s.nextScan >= s.script.scans.size())
        return NoDataAvailable;
    s.current = s.script.scans[s.nextScan++];
    return s.current.error;
}

I1_EXPORT int32_t I1_GetNumberOfAvailableSamples(void)
{
    SdkCall call("I1_GetNumberOfAvailableSamples");
    State& s = call.s;
    if (!s.attached)
        return 0;
    return static_cast<int32_t>(s.current.samples.size());
}

I1_EXPORT int32_t I1_GetTriStimulus(float* values, int32_t index)
{
    SdkCall call("I1_GetTriStimulus " + std::to_string(index));
    State& s = call.s;
    if (!s.attached)
        return DeviceNotConnected;
    if (!values || index < 0)
        return InvalidArgument;
    if (static_cast<std::size_t>(index) >= s.current.samples.size())
        return NoDataAvailable;
    const i1sim::Lab& v = s.current.samples[static_cast<std::size_t>(index)];
    values[0] = v.L;
    values[1] = v.a;
    values[2] = v.b;
    return NoError;
}

// What the program asked of the instrument since the last I1SIM_ResetStatistics, one call a
// line (the last 2000), e.g. "I1_SetOption Reset=All".
I1_EXPORT const char* I1SIM_CallLog(void)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return linesText(s.log, s.logText);
}

// The largest number of SDK calls that were inside the library at the same time.
I1_EXPORT int32_t I1SIM_MaxConcurrentCalls(void)
{
    return maxInside.load();
}

I1_EXPORT void I1SIM_ResetStatistics(void)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.log.clear();
    maxInside.store(inside.load());
}

// Installs the test's lock check (or none, with null): every later SDK call asks it, on the
// calling thread, whether the caller holds its instrument lock, and a call for which it
// answers 0 is noted. Installing forgets the calls noted so far.
I1_EXPORT void I1SIM_SetLockCheck(int32_t (*check)(void))
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    lockCheck.store(check);
    s.unlockedCalls.clear();
}

// The calls noted as made without the caller's lock since the last time asked, one a line as
// in the call log; asking forgets them.
I1_EXPORT const char* I1SIM_TakeUnlockedCalls(void)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    const char* text = linesText(s.unlockedCalls, s.unlockedText);
    s.unlockedCalls.clear();
    return text;
}

// Reads the script again even when the file looks unchanged, starting a fresh session.
I1_EXPORT void I1SIM_Reload(void)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    refresh(s, true);
}

// Holds the simulator's clock (hold non-zero) where it stands, or lets it go back to the real
// clock. While held, the button's press-after wait and a calibration's duration pass only as
// I1SIM_AdvanceClock moves the clock; letting go ends a calibration that waits on it.
I1_EXPORT void I1SIM_HoldClock(int32_t hold)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if ((hold != 0) == s.clockHeld)
        return;
    s.heldNow = Clock::now();
    s.clockHeld = hold != 0;
    s.waitStart.reset();   // a wait begun on the other clock starts again
    s.clockMoved.notify_all();
}

// Moves the held clock forward by a number of seconds; nothing when the clock is not held.
I1_EXPORT void I1SIM_AdvanceClock(double seconds)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.clockHeld || !(seconds > 0))
        return;
    s.heldNow += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    s.clockMoved.notify_all();
}

// Why the current script was refused; the empty text when it was accepted or is missing.
I1_EXPORT const char* I1SIM_ScriptError(void)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.errorText = s.scriptError;
    return s.errorText.c_str();
}
