// One running copy of the program per user folder.
//
// The copy that starts first holds an exclusive lock (flock) on a file beside the user folder
// for the rest of its life. The kernel drops the lock when the process ends, however it ends,
// so a killed copy leaves no stale lock behind. The holder also listens on a local socket whose
// name derives from the user folder's path. A later start finds the lock held, asks the holder
// through that socket to come to the front, and ends.
//
// The socket is a file, which the kernel does not remove: the holder removes it when it gives
// the lock up or ends normally (returns from main or calls exit), while it still holds the
// lock, so it never removes the socket of a copy that runs after it. A killed copy leaves its
// socket behind; the next copy that takes the lock replaces it with its own.
//
// The lock lives beside the user folder, not in it: a user folder that does not exist yet is
// what marks a first start, so taking the lock must not create it.
#pragma once

#include <QString>
#include <functional>

namespace Platform {

enum class CopyClaim {
    First,         // this process holds the lock and answers the requests of later starts
    Forwarded,     // another process holds it and has come to the front
    Unreachable,   // another process holds it but did not answer in time
    Unlocked,      // the lock file could not be opened or locked: nothing is known of others
};

// Claims userFolder for this process. onFront runs in this process's event loop each time a
// later start asks it to come to the front. Another holder is asked for up to waitSeconds
// (it may be starting or ending itself); should its lock become free meanwhile, this process
// takes it. Claiming the folder this process already holds answers First at once; claiming
// another folder gives the earlier one up. The reason of Unlocked and Unreachable goes to *why.
CopyClaim ClaimSingleCopy(const QString& userFolder, const std::function<void()>& onFront,
                          double waitSeconds = 5.0, QString* why = nullptr);

// True while this process holds the lock of a user folder.
bool SingleCopyHeld();

// Removes the local socket and then gives up the lock. A normal end of the process does the
// same.
void ReleaseSingleCopy();

// The lock file of a user folder: ".<folder name>.quorvanel-lock" in its parent folder.
QString SingleCopyLockPath(const QString& userFolder);

// The local socket through which the holder of a user folder's lock is asked to come to the
// front: in $XDG_RUNTIME_DIR when it is set and a folder, else in the temporary folder. Empty
// when the path would not fit in a socket address.
QString SingleCopySocketPath(const QString& userFolder);

} // namespace Platform
