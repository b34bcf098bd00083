// Shared helpers of the test programs.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <stdexcept>
#include <string>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class CMProfileMBS;

namespace TestSupport {

// A function of a loaded library; throws when the library lacks it.
template <typename F> F symbol(QLibrary& lib, const char* name)
{
    auto f = reinterpret_cast<F>(lib.resolve(name));
    if (!f)
        throw std::runtime_error(std::string("library lacks ") + name);
    return f;
}

// The whole content of a file, empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names in a folder, hidden and system entries included, sorted by name.
inline QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A CMYK profile built with Little CMS: a small, smooth ink model with a paper of
// L 95, a 0, b -2 (absolute), solids near the usual offset primaries. Deterministic.
QByteArray syntheticCmykProfile();
// Debian's default CMYK profile when installed, else empty.
QString systemCmykProfilePath();

// Puts every test seam of the platform layer back to its default: the answers of the
// platform's dialogs, display, languages, quit and beep, the PDF kit's font list, library
// and save, and the write helper's system calls.
void clearPlatformHooks();

// Makes the write helper's writes to the targets that which picks fail as on a full disk:
// their write system calls give ENOSPC. SafeFile::systemCalls = {} puts the real calls back.
void failWritesTo(std::function<bool(const QString& target)> which);

// Copies the program's stored language folders (Languages/<code>.lproj with their texts)
// from the source tree into resources, the Resources folder of a temporary package.
void copyStoredLanguages(const QString& resources);

// The user's folders of the test program's own for the life of the object: $HOME and the XDG
// runtime, configuration, data, cache and state folders are new folders in one temporary
// folder, removed with everything in it at the end; the program's child processes inherit
// them. So nothing a test does (a file dialog's history, a settings file, a socket) reaches
// the folders of whoever runs the tests. Without a runtime folder of its own Qt makes
// /tmp/runtime-<user>, and the program's sockets go to the temporary folder, where a test that
// kills a copy would leave its socket. Made first in main, before the application object;
// throws when the folders cannot be made. A death test's child runs main again and dies
// without its destructors: given the command line, it makes no folders and keeps those of the
// test that started it, which its environment names.
class OwnUserFolders {
public:
    OwnUserFolders(int argc, char** argv);
    ~OwnUserFolders();
    OwnUserFolders(const OwnUserFolders&) = delete;
    OwnUserFolders& operator=(const OwnUserFolders&) = delete;

private:
    std::optional<QTemporaryDir> dir_;
    std::vector<std::pair<const char*, QByteArray>> old_;   // variable, value before (null: unset)
};

// A temporary application package and user data folder, installed as the program's
// package and XDG data home for the life of the object.
class TempEnvironment {
public:
    TempEnvironment();
    ~TempEnvironment();
    QString package() const;          // <tmp>/Quorvanel
    QString resources() const;        // <tmp>/Quorvanel/Resources
    QString userFolder() const;       // <data home>/Quorvanel
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldXdg_;
};

// Runs file operations as an ordinary user for the life of the object, so that permissions
// are enforced even when the tests run as root. root (a temporary folder) is opened to that
// user. When the switch is impossible, active() is false and the caller skips its test.
class AsOrdinaryUser {
public:
    explicit AsOrdinaryUser(const QString& root);
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    bool active() const { return active_; }

private:
    bool active_ = false;
    bool switched_ = false;
};

// Calls onExpiry on a thread of its own when limitMs of real time pass before the object
// ends. A test that waits for an event which a fault keeps from coming (a worker stuck on a
// held clock, a loop that no longer runs) is set free to fail instead of hanging; fired()
// tells whether that happened. The limit is generous: it never bounds a wait that succeeds.
class Watchdog {
public:
    Watchdog(int limitMs, std::function<void()> onExpiry);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    bool fired() const { return fired_.load(); }

private:
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::thread thread_;
};

// The clock of the program's timed waits (Platform::Microseconds) for the life of the object:
// it starts at 0 and moves on by stepMicroseconds each time it is read, so a wait lasts a
// number of reads, never a stretch of this machine's time. onRead, when set, sees each time
// answered (to make something happen at a moment of the clock).
class SteppingClock {
public:
    explicit SteppingClock(double stepMicroseconds);
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;
    double now() const { return now_; }   // microseconds
    int reads() const { return reads_; }
    std::function<void(double)> onRead;

private:
    double step_;
    double now_ = 0;
    int reads_ = 0;
};

// Notes whether anything opens one of the given FIFOs while the object lives. Each FIFO is
// watched with inotify for every open of it (IN_OPEN), through any name that leads to it; the
// kernel queues that event inside the open call, so opened() sees every open made before it
// is called. A FIFO must exist when it is watched: a path that is not a FIFO throws. A thread
// also keeps trying to open each FIFO for writing without blocking, which succeeds only while
// a reader has it open or waits in its open, and so frees a reader blocked on it.
class FifoWatch {
public:
    explicit FifoWatch(const QStringList& fifos);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    // Watches one more FIFO, one planted after the watch began.
    void add(const QString& fifo);
    // The FIFOs opened so far, each named once, as they were given.
    QStringList opened();

private:
    void collect();   // reads the queued events; mutex_ held

    int inotify_ = -1;
    std::mutex mutex_;
    std::vector<std::pair<int, QString>> watches_;   // watch descriptor, FIFO
    std::vector<QByteArray> paths_;
    QStringList opened_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace TestSupport
