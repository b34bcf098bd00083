/*
 * Support code shared by the tests: it resets the platform's replaceable hooks, makes chosen file
 * writes fail, builds a small CMYK ICC profile with lcms2, and sets up and restores temporary user
 * folders and environment variables. It also provides guard objects: a privilege drop for root, a
 * watchdog thread, a fake clock and an inotify watch on FIFOs. Several of these install lambdas
 * into static handlers of Platform or SafeFile, so each such object must outlive its use of the
 * handler, and clearPlatformHooks puts every hook back to empty between tests.
 */
#include "support/test_support.h"
#include "support/user_folders.h"

#include "platform/guardedapplication.h"
#include "platform/pdf_kit/dynapdfmbs.h"
#include "platform/platform.h"
#include "platform/safefile.h"

#include <lcms2.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

void clearPlatformHooks()
{
    // Work a test left put off (a save, the program's end) is done with the test's own hooks.
    Platform::RunWorkAfterYields();
    Platform::msgBoxHandler = nullptr;
    Platform::beepHandler = nullptr;
    Platform::displayAreaHandler = nullptr;
    Platform::preferredLanguagesHandler = nullptr;
    Platform::quitHandler = nullptr;
    Platform::ForgetQuit();
    Platform::openDocumentHandler = nullptr;
    Platform::saveFileDialogHandler = nullptr;
    Platform::openFileDialogHandler = nullptr;
    Platform::printDialogHandler = nullptr;
    DynapdfMBS::apiLoadedHandler = nullptr;
    DynapdfMBS::hostFontsHandler = nullptr;
    DynapdfMBS::fileSaveHandler = nullptr;
    DynapdfMBS::pageDeviceHandler = nullptr;
    // Clearing the whole struct also drops a write override installed by failWritesTo.
    SafeFile::systemCalls = {};
    Platform::clockHandler = nullptr;
}

void failWritesTo(std::function<bool(const QString& target)> which)
{
    // Only the write call is replaced; other system call overrides in SafeFile::systemCalls keep
    // their current values.
    SafeFile::systemCalls.write = [which = std::move(which)](const QString& target, int fd, const void* data,
                                                             size_t size) -> ssize_t {
        // Targets the predicate rejects get a real write, so only the chosen files see a full disk
        // (-1 with ENOSPC).
        if (!which(target))
            return ::write(fd, data, size);
        errno = ENOSPC;
        return -1;
    };
}

namespace {

// Forward model of the synthetic profile: CMYK (0..1) -> Lab, multiplicative ink model
// over a slightly blue-white paper. Used to fill the AToB0 table.
void inkModel(const double cmyk[4], cmsCIELab& out)
{
    // Reflectance-like absorption per ink in an approximate RGB-ish basis.
    const double paper[3] = {0.905, 0.89, 0.92};
    const double absorb[4][3] = {
        {0.85, 0.25, 0.05},  // cyan absorbs red mostly
        {0.10, 0.80, 0.15},  // magenta absorbs green
        {0.02, 0.08, 0.90},  // yellow absorbs blue
        {0.90, 0.90, 0.90},  // black absorbs all
    };
    double r[3];
    // Each channel starts at the paper value and is scaled by (1 - absorption × coverage) for
    // every ink; with full cyan alone, red is 0.905 × (1 - 0.85) = 0.13575.
    for (int ch = 0; ch < 3; ++ch) {
        double v = paper[ch];
        for (int ink = 0; ink < 4; ++ink)
            v *= 1.0 - absorb[ink][ch] * cmyk[ink];
        r[ch] = v;
    }
    // Treat r as linear sRGB-ish, convert to XYZ (D50-adapted matrix), then to Lab.
    cmsCIEXYZ xyz;
    xyz.X = 0.4360747 * r[0] + 0.3850649 * r[1] + 0.1430804 * r[2];
    xyz.Y = 0.2225045 * r[0] + 0.7168786 * r[1] + 0.0606169 * r[2];
    xyz.Z = 0.0139322 * r[0] + 0.0971045 * r[1] + 0.7141733 * r[2];
    cmsXYZ2Lab(cmsD50_XYZ(), &out, &xyz);
}

// lcms2 calls this for every grid node, and returning TRUE lets it carry on to the next node.
cmsInt32Number sampler(const cmsUInt16Number In[], cmsUInt16Number Out[], void*)
{
    double cmyk[4];
    // Maps 16-bit node inputs to 0..1 coverage, so an input of 65535 becomes full ink.
    for (int i = 0; i < 4; ++i)
        cmyk[i] = In[i] / 65535.0;
    cmsCIELab lab;
    inkModel(cmyk, lab);
    cmsFloat2LabEncoded(Out, &lab);
    return TRUE;
}

cmsInt32Number inverseSampler(const cmsUInt16Number In[], cmsUInt16Number Out[], void*)
{
    // A crude inverse (Lab -> CMYK) so that the profile is complete; never used by tests.
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, In);
    // Only black is derived, from lightness: L = 50 gives k = 0.5, so Out[3] = 32767 and every
    // other ink is 0.
    const double k = std::clamp((100.0 - lab.L) / 100.0, 0.0, 1.0);
    Out[0] = Out[1] = Out[2] = 0;
    Out[3] = static_cast<cmsUInt16Number>(k * 65535.0);
    return TRUE;
}

// Writes a table of 9 grid points a channel from inputs to outputs channels, filled by
// fill, as the profile's two tags.
void writeClut(cmsHPROFILE h, cmsUInt32Number inputs, cmsUInt32Number outputs, cmsSAMPLER16 fill,
               cmsTagSignature first, cmsTagSignature second)
{
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, outputs);
    // Nine points on each of the input channels makes 9^4 = 6561 nodes for the CMYK table and 9^3
    // = 729 for the Lab one.
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, inputs, outputs, nullptr);
    cmsStageSampleCLut16bit(clut, fill, nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
    // cmsWriteTag stores its own copy, so the same pipeline serves both tags and can be freed
    // afterwards.
    cmsWriteTag(h, first, pipeline);
    cmsWriteTag(h, second, pipeline);
    cmsPipelineFree(pipeline);
}

} // namespace

QByteArray syntheticCmykProfile()
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    // A version 2 output profile from CMYK to Lab, with a D50 white point to match the ink model's
    // Lab conversion.
    cmsSetProfileVersion(h, 2.1);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigCmykData);
    cmsSetPCS(h, cmsSigLabData);

    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", "Quorvanel test CMYK");
    cmsWriteTag(h, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());

    writeClut(h, 4, 3, sampler, cmsSigAToB0Tag, cmsSigAToB1Tag);
    writeClut(h, 3, 4, inverseSampler, cmsSigBToA0Tag, cmsSigBToA1Tag);

    cmsUInt32Number size = 0;
    // The first call with a null buffer only reports the size; the second fills the buffer of that
    // size.
    cmsSaveProfileToMem(h, nullptr, &size);
    QByteArray bytes(static_cast<int>(size), '\0');
    cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    return bytes;
}

QString systemCmykProfilePath()
{
    const QString p = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    // An empty string tells the caller that the system has no such profile.
    return QFile::exists(p) ? p : QString();
}

void copyStoredLanguages(const QString& resources)
{
    const QString from = QStringLiteral(QV_SOURCE_DIR "/resources/package/Languages");
    // Copies each language folder's files into the package; QFile::copy does not overwrite files
    // that already exist.
    for (const QString& folder : QDir(from).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString to = resources + QStringLiteral("/Languages/") + folder;
        QDir().mkpath(to);
        for (const QString& file : QDir(from + QLatin1Char('/') + folder).entryList(QDir::Files))
            QFile::copy(from + QLatin1Char('/') + folder + QLatin1Char('/') + file, to + QLatin1Char('/') + file);
    }
}

OwnUserFolders::OwnUserFolders(int argc, char** argv)
{
    // A death-test child process makes no folders and changes no environment, so old_ stays empty
    // and the destructor restores nothing.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--gtest_internal_run_death_test"))
            return;
    }
    dir_.emplace(QDir::tempPath() + QStringLiteral("/quorvanel-test-user-XXXXXX"));
    if (!dir_->isValid())
        throw std::runtime_error("no temporary folder for the test's user folders: " + dir_->errorString().toStdString());
    // makeUserFolders returns the path it could not make, or an empty string, and records the
    // earlier environment values in old_.
    if (const QString failed = makeUserFolders(dir_->path(), &old_); !failed.isEmpty())
        throw std::runtime_error("cannot make " + failed.toStdString());
}

OwnUserFolders::~OwnUserFolders()
{
    for (const auto& [variable, value] : old_) {
        // A null value means the variable was unset before, so it is removed again rather than set
        // to empty.
        if (value.isNull())
            qunsetenv(variable);
        else
            qputenv(variable, value);
    }
}

TempEnvironment::TempEnvironment()
{
    oldXdg_ = qgetenv("XDG_DATA_HOME");
    // The folders exist before XDG_DATA_HOME and the package override point at them, so
    // userFolder() lands under data/Quorvanel.
    QDir(dir_.path()).mkpath(QStringLiteral("Quorvanel/bin"));
    QDir(dir_.path()).mkpath(QStringLiteral("Quorvanel/Resources"));
    QDir(dir_.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
    Platform::packageFolderOverride = package();
}

TempEnvironment::~TempEnvironment()
{
    Platform::packageFolderOverride.clear();
    if (oldXdg_.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg_);
}

QString TempEnvironment::package() const { return dir_.path() + QStringLiteral("/Quorvanel"); }
QString TempEnvironment::resources() const { return package() + QStringLiteral("/Resources"); }
QString TempEnvironment::userFolder() const { return dir_.path() + QStringLiteral("/data/Quorvanel"); }

AsOrdinaryUser::AsOrdinaryUser(const QString& root)
{
    // Without root there is nothing to drop, so the guard counts as active but switched_ stays
    // false and the destructor changes nothing.
    if (geteuid() != 0) {
        active_ = true;
        return;
    }
    ::chmod(QFile::encodeName(root).constData(), 0755);
    // The group goes first, because after the effective user id is dropped the process may no
    // longer change its group.
    active_ = setegid(65534) == 0 && seteuid(65534) == 0;
    switched_ = active_;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    if (switched_) {
        // Restores in reverse order: the user id must be root again before setegid(0) is allowed.
        [[maybe_unused]] int a = seteuid(0);
        [[maybe_unused]] int b = setegid(0);
    }
}

Watchdog::Watchdog(int limitMs, std::function<void()> onExpiry)
    : thread_([this, limitMs, onExpiry = std::move(onExpiry)] {
          std::unique_lock lock(mutex_);
          // Returns without firing when the destructor sets stopped_ before the limit runs out.
          if (stop_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return stopped_; }))
              return;
          fired_ = true;
          // onExpiry runs without the mutex, so the destructor can still take it while the
          // callback is running.
          lock.unlock();
          onExpiry();
      })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stop_.notify_all();
    // join waits for a running onExpiry, so the callback never outlives the Watchdog.
    thread_.join();
}

SteppingClock::SteppingClock(double stepMicroseconds) : step_(stepMicroseconds)
{
    Platform::clockHandler = [this] {
        // Each read advances before returning, so with a step of 250 the reads give 250, then 500;
        // onRead sees the new value.
        now_ += step_;
        ++reads_;
        if (onRead)
            onRead(now_);
        return now_;
    };
}

SteppingClock::~SteppingClock()
{
    // The handler captures this, so it must be cleared before the object goes away.
    Platform::clockHandler = nullptr;
}

FifoWatch::FifoWatch(const QStringList& fifos) : inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (inotify_ < 0)
        throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
    try {
        for (const QString& f : fifos)
            add(f);
    } catch (...) {
        ::close(inotify_);
        throw;
    }
    thread_ = std::thread([this] {
        while (!stop_) {
            std::vector<QByteArray> paths;
            {
                std::lock_guard lock(mutex_);
                // Works on a copy so that add() can append paths while this loop opens them.
                paths = paths_;
            }
            // Only an open that another has made can succeed here (ENXIO otherwise), so this
            // open adds no report of its own; opening a file put in the FIFO's place is
            // harmless, as the watch follows the FIFO and not its name.
            for (const QByteArray& path : paths) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                if (fd >= 0)
                    ::close(fd);
            }
            // Only frees a blocked reader; seeing an open does not rest on this pace.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

FifoWatch::~FifoWatch()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    ::close(inotify_);
}

void FifoWatch::add(const QString& fifo)
{
    const QByteArray path = QFile::encodeName(fifo);
    struct stat st {};
    // lstat and IN_DONT_FOLLOW watch the FIFO itself, not whatever a symlink at that name points
    // to.
    if (::lstat(path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
        throw std::runtime_error("not a FIFO: " + fifo.toStdString());
    const int wd = ::inotify_add_watch(inotify_, path.constData(), IN_OPEN | IN_DONT_FOLLOW);
    if (wd < 0)
        throw std::runtime_error("inotify_add_watch " + fifo.toStdString() + ": " + std::strerror(errno));
    std::lock_guard lock(mutex_);
    watches_.emplace_back(wd, fifo);
    paths_.push_back(path);
}

void FifoWatch::collect()
{
    // inotify records are variable length: a header followed by len name bytes, which the inner
    // loop steps over.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero or negative count (EAGAIN on the non-blocking descriptor) ends the loop once the
        // queue is drained.
        if (n <= 0)
            return;   // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            QString name;
            if (event->mask & IN_Q_OVERFLOW)
                name = QStringLiteral("(events lost: inotify queue overflowed)");
            else if (event->mask & IN_OPEN)
                for (const auto& [wd, fifo] : watches_)
                    if (wd == event->wd)
                        name = fifo;
            // Each FIFO is listed once, in the order its first open was seen.
            if (!name.isEmpty() && !opened_.contains(name))
                opened_ << name;
        }
    }
}

QStringList FifoWatch::opened()
{
    std::lock_guard lock(mutex_);
    // collect reads watches_ and opened_, so it runs under the same mutex that add takes.
    collect();
    return opened_;
}

} // namespace TestSupport
