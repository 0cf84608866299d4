#pragma once
// Opening a file that a name in a list or a user's choice points at: only a regular file is
// opened. A FIFO would block the caller in open() until some writer came, and a device or socket
// is no media file; they fail at once instead.
#include <sys/types.h>

#include <string>

namespace zanto {

// open(2) with flags (O_CLOEXEC and O_NOCTTY added) for a regular file only. -1 with errno set
// when it cannot be opened: EISDIR for a folder, ESPIPE for a FIFO or socket, ENODEV for a
// device. The descriptor comes back in blocking mode.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

}  // namespace zanto
