// The program's one way to write a file, and its way to read one from the user's folder.
//
// Writing: the bytes go to a temporary file beside the target, opened without a name where
// the file system allows it, so that a crash or a kill in the middle leaves nothing behind in
// any folder. Once written and synced it takes a hidden name that carries the program's mark
// (".<name>.quorvanel-tmp-<six letters or digits>"), is renamed over the target and the folder
// is synced. Where the file system has no unnamed files the temporary has its marked name
// from the start. Every step is checked: a full disk, a read-only folder or a crash leaves
// the old file whole, and a failed write is reported with the system's reason, never taken
// for success. Only such marked names are ever removed as leftovers of an interrupted write:
// no name a user gives a file is taken for one.
//
// Reading: only regular files are read, never a FIFO or a device, and a symbolic link only
// when it stays inside its own folder; every read is bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace SafeFile {

// Writes bytes to path, replacing the file atomically. False (with the path and the reason
// in *error) when anything failed; no temporary is then left and the previous file, if any,
// is unchanged, unless only the last step, the sync of the folder, failed: the new file is
// then in place but may not last a power cut. A target that exists and is not a regular
// file (a FIFO, a device, a folder, a link leading outside its folder) is refused without
// being opened. A replaced file keeps its permissions; through a link that stays in its
// folder, the link's target is replaced.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the regular file source (at most maxBytes) to target with writeFileAtomically.
bool copyFileAtomically(const QString& source, const QString& target, qint64 maxBytes, QString* error = nullptr);

// The steps of a write, in their order, at which the failure seam can fail it. Link (the
// unnamed temporary takes its marked name) is a step only when the temporary was opened
// without a name.
enum class WriteStep { Write, Sync, Link, Close, Rename, FolderSync };

// Test seam: when set and it returns true for a target path, the write of that file fails
// at writeFailureStep with the error a full disk gives (ENOSPC). It is asked just before
// that step, which is then not made (a close still closes the file); at Write, once half of
// the bytes have gone to the temporary file, before the rest.
inline std::function<bool(const QString& path)> writeFailureHook;
inline WriteStep writeFailureStep = WriteStep::Write;

// Test seam: false makes every temporary named from the start, as on a file system that
// has no unnamed files.
inline bool unnamedTemporaries = true;

// Puts a new folder in place whole or not at all: fill writes the folder's content into a
// temporary folder beside it (a marked name, see temporaryName), which is then synced and
// renamed to folder, and the folder holding it is synced. False (with the reason in *error)
// when folder already exists, fill returned false or a step failed; the temporary folder is
// then removed. A crash leaves no folder or the whole one, and at most a marked temporary
// folder, which removeLeftoverFolders removes.
bool createFolderAtomically(const QString& folder, const std::function<bool(const QString& temporary)>& fill,
                            QString* error = nullptr);

// Reads at most maxBytes of the regular file path. Nothing (with the reason in *why) when
// the file is missing, is not a regular file, is a link leading outside its folder, cannot
// be read, or, with refuseLarger, holds more than maxBytes.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, bool refuseLarger = false,
                                          QString* why = nullptr);

// True when path exists (as itself, whatever it is, or as a link).
bool existsAsItem(const QString& path);
// True when path is a regular file, directly or through links that stay in its folder.
bool isRegularFile(const QString& path);

// A hidden name for a temporary item standing in for the item called name:
// ".<name>.quorvanel-tmp-<tail>", with name shortened where needed so that the whole stays
// within the file system's 255-byte limit for a name.
QString temporaryName(const QString& name, const QString& tail);

// True for the name of a temporary the write helper makes (one temporaryName() gives with a
// tail of six letters or digits).
bool isWriteTemporary(const QString& fileName);

// Deletes the regular files of folder that are temporaries left by interrupted writes (see
// isWriteTemporary); nothing else is touched. Returns the count.
int removeLeftovers(const QString& folder);

// Deletes the sub-folders of folder that are temporary folders left by an interrupted
// createFolderAtomically (marked names, see isWriteTemporary) and hold only regular files,
// with those files; nothing else is touched. Returns the count of folders.
int removeLeftoverFolders(const QString& folder);

} // namespace SafeFile
