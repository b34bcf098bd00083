// The program's one way to write a file, and its way to read one from the user's folder.
//
// Writing: the bytes go to a temporary file beside the target, opened without a name where
// the file system allows it, so that a crash or a kill in the middle leaves nothing behind in
// any folder. Once written and synced it takes a hidden name that carries the program's mark
// (".<name>.quorvanel-tmp-<six letters or digits>"), is renamed over the target and the folder
// is synced. Where the file system has no unnamed files the temporary has its marked name
// from the start. Every step is checked: a full disk, a read-only folder or a crash leaves
// the old file whole, and a failed write is reported with the system's reason, never taken
// for success. A save holds a lock (flock) on its temporary from its open to its rename; a
// kill in the short time between the naming and the rename leaves the marked temporary,
// which the next save of the same target removes, once no save holds its lock. On a file
// system that offers no locks (an NFS mount without its lock service) a save goes on without
// its lock, and no leftover is removed there: none can be told from a running save's
// temporary. Only such marked names are ever removed as leftovers of an interrupted write:
// no name a user gives a file is taken for one.
//
// Reading: only regular files are read, never a FIFO or a device, and a symbolic link only
// when it stays inside its own folder; every read is bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

// Writes bytes to path, replacing the file atomically. False (with the path and the reason
// in *error) when anything failed; no temporary is then left and the previous file, if any,
// is unchanged, unless only the last step, the sync of the folder, failed: the new file is
// then in place but may not last a power cut. Marked temporaries of the same target that no
// save holds (left by a killed save) are removed first. A temporary that cannot be locked
// because the file system offers no locks (ENOLCK, EOPNOTSUPP, ENOSYS, EINVAL) is written
// unlocked; any other failure of its lock fails the write. A target that exists and is not a
// regular file (a FIFO, a device, a folder, a link leading outside its folder) is refused
// without being opened. A replaced file keeps its permissions; through a link that stays in
// its folder, the link's target is replaced.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Copies the regular file source (at most maxBytes) to target with writeFileAtomically.
bool copyFileAtomically(const QString& source, const QString& target, qint64 maxBytes, QString* error = nullptr);

// The system calls the write helper makes, each given first the target of the write it
// serves (as the caller named it). By default they are the system's own. A test replaces one
// with a function that makes the call fail as a full disk, a quota or a failing device would
// (-1 with errno set, a short count for a write), and the helper reads that result as it
// reads the system's. open opens the temporary (O_TMPFILE on its folder, or a marked name),
// the folder for its sync and a leftover to lock it; flock locks the temporary and a
// leftover; fsync syncs the temporary and then the folder; close closes the temporary. The
// clean-up at start-up (removeLeftovers) gives them the folder as the target.
struct SystemCalls {
    std::function<int(const QString& target, const char* path, int flags, mode_t mode)> open =
        [](const QString&, const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    std::function<int(const QString& target, int fd, int operation)> flock =
        [](const QString&, int fd, int operation) { return ::flock(fd, operation); };
    std::function<int(const QString& target, int fd, mode_t mode)> fchmod =
        [](const QString&, int fd, mode_t mode) { return ::fchmod(fd, mode); };
    std::function<ssize_t(const QString& target, int fd, const void* data, size_t size)> write =
        [](const QString&, int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    std::function<int(const QString& target, int fd)> fsync = [](const QString&, int fd) { return ::fsync(fd); };
    std::function<int(const QString& target, int fromFolder, const char* from, int toFolder, const char* to, int flags)>
        linkat = [](const QString&, int fromFolder, const char* from, int toFolder, const char* to, int flags) {
            return ::linkat(fromFolder, from, toFolder, to, flags);
        };
    std::function<int(const QString& target, int fd)> close = [](const QString&, int fd) { return ::close(fd); };
    std::function<int(const QString& target, const char* from, const char* to)> rename =
        [](const QString&, const char* from, const char* to) { return ::rename(from, to); };
};

// The calls writes make; SafeFile::systemCalls = {} puts the system's own back.
inline SystemCalls systemCalls;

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
// isWriteTemporary) and that no running save holds; nothing else is touched. Returns the
// count.
int removeLeftovers(const QString& folder);

// Deletes the sub-folders of folder that are temporary folders left by an interrupted
// createFolderAtomically (marked names, see isWriteTemporary) and hold only regular files,
// with those files; nothing else is touched. Returns the count of folders.
int removeLeftoverFolders(const QString& folder);

} // namespace SafeFile
