/*
 * The single lock that every block transfer shares.
 */
#include "memview/link/protocol/BlockLock.h"

namespace zanto {

std::recursive_mutex& BlockLock() {
    // A function-local static, so it is created on first use and its construction is thread-safe.
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace zanto
