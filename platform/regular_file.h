// Bounded reads of regular files, in plain C++ so that the instrument simulator (which links
// nothing of the program) shares them. A FIFO, a device or a folder is refused before it
// could block or be read, and so is a symbolic link whose target lies outside the link's own
// folder.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace RegularFile {

enum class Status {
    Ok,
    Missing,       // no such file (or a link to nothing)
    NotRegular,    // a FIFO, device, socket or folder
    LinkOutside,   // a symbolic link leading outside its folder
    TooLarge,      // larger than allowed (only when larger files are refused)
    Unreadable,    // exists but cannot be opened or read
};

// Text for a status, for logs and error messages.
const char* describe(Status status);

// What path is: Ok for a regular file (directly, or through links that stay in the folder
// that holds path), otherwise why it is not one. For Unreadable, *errorCode (when given)
// receives the system's error number (a name too long, no permission, ...).
Status check(const std::string& path, int* errorCode = nullptr);

// What stat tells of a regular file (links followed), to see whether it is still the file
// read earlier: a file replaced by renaming has another inode, one rewritten in place
// another size or modification time. All zero (exists false) when path is no regular file.
struct Identity {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const Identity&) const = default;
};
Identity identify(const std::string& path);

// Reads at most maxBytes of the regular file path into out. When refuseLarger is set, a
// file holding more than maxBytes gives TooLarge and out stays empty. For Unreadable,
// *errorCode (when given) receives the system's error number.
Status read(const std::string& path, std::size_t maxBytes, bool refuseLarger, std::string& out,
            int* errorCode = nullptr);

} // namespace RegularFile
