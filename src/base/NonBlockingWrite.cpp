/*
 * Pushes a byte queue into a descriptor until it is finished, full or dead, leaving the position
 * in from so a later call can resume there.
 */
#include "base/NonBlockingWrite.h"

#include <cerrno>
#include <cstddef>

#include <sys/socket.h>
#include <unistd.h>

namespace NonBlockingWrite {

Result write(int fd, Kind kind, const char *bytes, qsizetype size, qsizetype &from)
{
    while (from < size) {
        const std::size_t left = std::size_t(size - from);
        // MSG_DONTWAIT covers this one send; write() has no such flag, so a pipe must already be
        // O_NONBLOCK.
        const ssize_t n = kind == Kind::Socket
                              ? ::send(fd, bytes + from, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                              : ::write(fd, bytes + from, left);
        if (n > 0) {
            from += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Result::Blocked;
        // A return of 0 also ends here instead of looping.
        return Result::Gone;
    }
    return Result::Done;
}

} // namespace NonBlockingWrite
