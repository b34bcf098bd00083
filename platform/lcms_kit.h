// A small RAII layer over Little CMS: profiles, the version 4 Lab profile and transforms
// that report whether a conversion succeeded.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// An ICC profile, closed when the object goes.
class CMProfileMBS {
public:
    explicit CMProfileMBS(void* handle) : h_(handle) {}
    ~CMProfileMBS();
    CMProfileMBS(const CMProfileMBS&) = delete;
    CMProfileMBS& operator=(const CMProfileMBS&) = delete;

    // Opens an ICC profile file; nullptr when it cannot be read or parsed.
    static std::unique_ptr<CMProfileMBS> OpenFile(const QString& path);
    // Opens a profile held in memory; nullptr when it cannot be parsed.
    static std::unique_ptr<CMProfileMBS> OpenMemory(const QByteArray& data);

    // The ICC colour-space signature ('CMYK' = 0x434D594B, ...).
    unsigned int ColorSpace() const;
    bool IsCMYK() const;
    // The profile description in English, empty when the profile has none.
    QString Name() const;
    // Writes the profile to a file; false on failure.
    bool SaveToFile(const QString& path) const;

    void* handle() const { return h_; }

private:
    void* h_;
};

// A colour transform, deleted when the object goes. TransformMem is virtual so that a
// failing conversion can be simulated.
class CMTransformMBS {
public:
    explicit CMTransformMBS(void* handle = nullptr) : h_(handle) {}
    virtual ~CMTransformMBS();
    CMTransformMBS(const CMTransformMBS&) = delete;
    CMTransformMBS& operator=(const CMTransformMBS&) = delete;

    // Converts count pixels from input to output; true when Little CMS reported no error.
    virtual bool TransformMem(const void* input, void* output, unsigned int count);

    void* handle() const { return h_; }

private:
    void* h_;
};

namespace LCMSMBS {

inline constexpr unsigned int FormatCMYK16 = 0x60022;   // COLORSPACE_SH(PT_CMYK)|CHANNELS_SH(4)|BYTES_SH(2)
inline constexpr unsigned int FormatLab16 = 0xA001A;     // COLORSPACE_SH(PT_Lab)|CHANNELS_SH(3)|BYTES_SH(2)
inline constexpr unsigned int IntentAbsoluteColorimetric = 3;
inline constexpr unsigned int FlagNoCache = 0x40;
inline constexpr unsigned int FlagHighResPrecalc = 0x400;
inline constexpr unsigned int FlagNoOptimize = 0x100;

// A version 4 Lab profile with the white point given as xyY.
std::unique_ptr<CMProfileMBS> CreateLab4Profile(double x, double y, double Y);

// A transform between two profiles; nullptr when Little CMS refuses it.
std::unique_ptr<CMTransformMBS> CreateTransform(const CMProfileMBS& input, unsigned int inputFormat,
                                                const CMProfileMBS& output, unsigned int outputFormat,
                                                unsigned int intent, unsigned int flags);

// The last error message Little CMS reported on this thread, cleared by the call.
QString TakeLastError();

} // namespace LCMSMBS
