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
#include <memory>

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
// and save, and the failing-write switch.
void clearPlatformHooks();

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

} // namespace TestSupport
