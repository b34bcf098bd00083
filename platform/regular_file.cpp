#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The absolute path with every link resolved; empty when it cannot be resolved.
std::string resolved(const std::string& path)
{
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r)
        return std::string();
    std::string s(r);
    std::free(r);
    return s;
}

bool inside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0
           && path[folder.size()] == '/';
}

} // namespace

const char* describe(Status status)
{
    switch (status) {
    case Status::Ok: return "ok";
    case Status::Missing: return "does not exist";
    case Status::NotRegular: return "is not a regular file";
    case Status::LinkOutside: return "is a link leading outside its folder";
    case Status::TooLarge: return "is too large";
    case Status::Unreadable: return "cannot be read";
    }
    return "cannot be read";
}

namespace {

// Unreadable, with the system's error number kept for the caller.
Status unreadable(int code, int* errorCode)
{
    if (errorCode)
        *errorCode = code;
    return Status::Unreadable;
}

// check(), also giving the status of the file the path leads to.
Status checkSeen(const std::string& path, struct stat& st, int* errorCode)
{
    if (path.empty())
        return Status::Missing;
    if (::lstat(path.c_str(), &st) != 0) {
        const int code = errno;
        return code == ENOENT || code == ENOTDIR ? Status::Missing : unreadable(code, errorCode);
    }
    if (S_ISLNK(st.st_mode)) {
        const std::string target = resolved(path);
        if (target.empty())
            return Status::Missing;
        const std::string folder = resolved(parentOf(path));
        if (folder.empty() || !inside(target, folder))
            return Status::LinkOutside;
        if (::stat(path.c_str(), &st) != 0)
            return Status::Missing;
    }
    return S_ISREG(st.st_mode) ? Status::Ok : Status::NotRegular;
}

} // namespace

Status check(const std::string& path, int* errorCode)
{
    struct stat st {};
    return checkSeen(path, st, errorCode);
}

Identity identify(const std::string& path)
{
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

Status read(const std::string& path, std::size_t maxBytes, bool refuseLarger, std::string& out, int* errorCode)
{
    out.clear();
    struct stat seen {};
    const Status status = checkSeen(path, seen, errorCode);
    if (status != Status::Ok)
        return status;
    // Non-blocking, so that a FIFO put in the file's place after the check cannot hold the
    // open; the descriptor is checked once more below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return code == ENOENT ? Status::Missing : unreadable(code, errorCode);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Status::NotRegular;
    }
    // The file opened must be the one checked: an item swapped in between (a link leading
    // elsewhere) is refused.
    if (st.st_dev != seen.st_dev || st.st_ino != seen.st_ino) {
        ::close(fd);
        return Status::LinkOutside;
    }
    const std::size_t limit = refuseLarger && maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
    std::string bytes;
    std::size_t got = 0;
    while (got < limit) {
        // Grow in steps, so that a large limit costs nothing for a small file.
        if (bytes.size() == got)
            bytes.resize(got + std::min<std::size_t>(limit - got, 64 * 1024));
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return unreadable(code, errorCode);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes)
        return Status::TooLarge;
    bytes.resize(got);
    out = std::move(bytes);
    return Status::Ok;
}

} // namespace RegularFile
