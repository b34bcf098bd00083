// The program's one way to write a file, and its way to read one from the user's folder.
//
// Writing: the bytes go to a temporary file beside the target (QSaveFile); every byte is
// checked to have reached it (write count, flush and error state) before the temporary is
// synced and renamed over the target. A full disk, a read-only folder or a crash therefore
// leaves the old file whole, and a failed write is reported, never taken for success.
//
// Reading: only regular files are read, never a FIFO or a device, and a symbolic link only
// when it stays inside its own folder; every read is bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace SafeFile {

// Writes bytes to path, replacing the file atomically. False (with the reason in *error)
// when anything failed; the previous file, if any, is then unchanged. A target that exists
// and is not a regular file (a FIFO, a device, a folder, a link leading outside its folder)
// is refused without being opened.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the regular file source (at most maxBytes) to target with writeFileAtomically.
bool copyFileAtomically(const QString& source, const QString& target, qint64 maxBytes, QString* error = nullptr);

// Test seam: when set and it returns true for a target path, the write of that file fails
// after half of its bytes have gone to the temporary file, as on a disk that fills up.
inline std::function<bool(const QString& path)> writeFailureHook;

// Reads at most maxBytes of the regular file path. Nothing (with the reason in *why) when
// the file is missing, is not a regular file, is a link leading outside its folder, cannot
// be read, or, with refuseLarger, holds more than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger = false,
                                          QString* why = nullptr);

// True when path exists (as itself, whatever it is, or as a link).
bool existsAsItem(const QString& path);
// True when path is a regular file, directly or through links that stay in its folder.
bool isRegularFile(const QString& path);

// The name of the file a temporary of an interrupted write was meant to replace
// ("Preferenced181" for "Preferenced181.a1B2c3"); empty when fileName is not shaped like one.
QString leftoverTarget(const QString& fileName);

// Deletes the regular files of folder that are temporaries left by interrupted writes of
// a file the caller owns (ownsTarget is asked with the target's name). Returns the count.
int removeLeftovers(const QString& folder, const std::function<bool(const QString& target)>& ownsTarget);

} // namespace SafeFile
