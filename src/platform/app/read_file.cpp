/*
 * Reads a file through POSIX calls until read() reports the end, turning errno into the caller's
 * message and clearing the text on failure.
 */
#include "platform/app/read_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrel {

bool readWholeFile(const std::string& path, std::string& text, std::string& error) {
    auto failed = [&](int e) {
        error = fmt::format("{}: cannot read: {}", path, std::strerror(e));
        text.clear();
        return false;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
    struct stat st {};
    // A folder can be opened for reading, so it is refused here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failed(EISDIR);
    }
    text.clear();
    // The size is only a hint: files under /proc report 0 and are still read whole.
    if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, since close() may change errno.
            const int e = errno;
            ::close(fd);
            return failed(e);
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace kestrel
