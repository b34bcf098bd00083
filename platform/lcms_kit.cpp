/*
 * Wraps Little CMS profile and transform handles in owning objects and reports library errors per
 * thread. The opening and creating functions and TransformMem call installHandler, which registers
 * one process-wide log handler the first time. That handler counts errors and keeps the last
 * message in thread-local state. TransformMem compares the count before and after a conversion to
 * detect failure, and TakeLastError hands out the message and clears it.
 */
#include "platform/lcms_kit.h"

#include "platform/safefile.h"

#include <lcms2.h>

#include <QFile>
#include <atomic>
#include <mutex>

namespace {

// Only increments made on the same thread are seen, so TransformMem's before-and-after comparison
// is not moved by handler calls on other threads.
thread_local int t_errors = 0;
thread_local QString t_lastError;

void logError(cmsContext, cmsUInt32Number, const char* text)
{
    ++t_errors;
    t_lastError = QString::fromUtf8(text);
}

void installHandler()
{
    static std::once_flag once;
    // call_once registers the handler only once, even when several threads open profiles at the
    // same time.
    std::call_once(once, [] { cmsSetLogErrorHandler(logError); });
}

// Ties the header's constants to lcms2's own macros; a mismatch stops the build.
static_assert(LCMSMBS::FormatCMYK16 == TYPE_CMYK_16, "format constant");
static_assert(LCMSMBS::FormatLab16 == TYPE_Lab_16, "format constant");
static_assert(LCMSMBS::FlagNoOptimize == cmsFLAGS_NOOPTIMIZE, "flag constant");

} // namespace

CMProfileMBS::~CMProfileMBS()
{
    if (h_)
        cmsCloseProfile(h_);
}

std::unique_ptr<CMProfileMBS> CMProfileMBS::OpenFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    // Profiles are small; a file of over 64 MiB is not one.
    if (f.size() > 64 * 1024 * 1024)
        return nullptr;
    return OpenMemory(f.readAll());
}

std::unique_ptr<CMProfileMBS> CMProfileMBS::OpenMemory(const QByteArray& data)
{
    installHandler();
    // Fewer than 128 bytes cannot hold an ICC profile header, so such data is refused before
    // Little CMS sees it.
    if (data.size() < 128)
        return nullptr;
    cmsHPROFILE h = cmsOpenProfileFromMem(data.constData(), static_cast<cmsUInt32Number>(data.size()));
    if (!h)
        return nullptr;
    return std::make_unique<CMProfileMBS>(h);
}

unsigned int CMProfileMBS::ColorSpace() const
{
    return h_ ? static_cast<unsigned int>(cmsGetColorSpace(h_)) : 0u;
}

bool CMProfileMBS::IsCMYK() const
{
    return ColorSpace() == cmsSigCmykData;
}

QString CMProfileMBS::Name() const
{
    if (!h_)
        return {};
    // The first call passes no buffer to learn the size in bytes. The buffer gets one extra zeroed
    // wchar_t so that it stays terminated.
    cmsUInt32Number n = cmsGetProfileInfo(h_, cmsInfoDescription, "en", "US", nullptr, 0);
    if (n == 0)
        return {};
    std::wstring buf(n / sizeof(wchar_t) + 1, L'\0');
    cmsGetProfileInfo(h_, cmsInfoDescription, "en", "US", buf.data(), n);
    return QString::fromWCharArray(buf.c_str()).trimmed();
}

bool CMProfileMBS::SaveToFile(const QString& path) const
{
    if (!h_)
        return false;
    cmsUInt32Number size = 0;
    // The first pass, with a null buffer, yields the size; the second fills a buffer of that size.
    if (!cmsSaveProfileToMem(h_, nullptr, &size) || size == 0)
        return false;
    QByteArray bytes(static_cast<int>(size), '\0');
    if (!cmsSaveProfileToMem(h_, bytes.data(), &size))
        return false;
    return SafeFile::writeFileAtomically(path, bytes);
}

CMTransformMBS::~CMTransformMBS()
{
    if (h_)
        cmsDeleteTransform(h_);
}

bool CMTransformMBS::TransformMem(const void* input, void* output, unsigned int count)
{
    if (!h_ || !input || !output)
        return false;
    installHandler();
    // Any error the library logs during cmsDoTransform raises t_errors, which turns the void call
    // into a result.
    const int before = t_errors;
    cmsDoTransform(h_, input, output, count);
    return t_errors == before;
}

namespace LCMSMBS {

std::unique_ptr<CMProfileMBS> CreateLab4Profile(double x, double y, double Y)
{
    installHandler();
    cmsCIExyY wp{x, y, Y};
    cmsHPROFILE h = cmsCreateLab4Profile(&wp);
    if (!h)
        return nullptr;
    return std::make_unique<CMProfileMBS>(h);
}

std::unique_ptr<CMTransformMBS> CreateTransform(const CMProfileMBS& input, unsigned int inputFormat,
                                                const CMProfileMBS& output, unsigned int outputFormat,
                                                unsigned int intent, unsigned int flags)
{
    installHandler();
    // A profile with a null handle is refused here rather than passed to the library.
    if (!input.handle() || !output.handle())
        return nullptr;
    cmsHTRANSFORM t = cmsCreateTransform(input.handle(), inputFormat, output.handle(), outputFormat, intent, flags);
    if (!t)
        return nullptr;
    return std::make_unique<CMTransformMBS>(t);
}

QString TakeLastError()
{
    // Copies the message and then clears it, so a second call returns empty until a new error is
    // logged.
    QString e = t_lastError;
    t_lastError.clear();
    return e;
}

} // namespace LCMSMBS
