#pragma once

#include <QtGlobal>

// Writing a queue of bytes to a descriptor that must never block the user-interface
// thread: the recorder's pipes to ffmpeg and the remote-control sockets.
namespace NonBlockingWrite {

enum class Result {
    Done,    // every byte is written
    Blocked, // the descriptor takes no more for now: wait until it is writable again
    Gone,    // the reader has gone or the descriptor failed: nothing more will get through
};

enum class Kind {
    Pipe,   // write(); the program ignores SIGPIPE while it records
    Socket, // send() with MSG_NOSIGNAL, so a peer that has gone raises no signal
};

// Writes bytes[from, size) as far as the descriptor takes them, retrying on EINTR, and
// moves from past what was written.
Result write(int fd, Kind kind, const char *bytes, qsizetype size, qsizetype &from);

} // namespace NonBlockingWrite
