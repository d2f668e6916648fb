/*
 * Runs sodium_init on the first call and keeps the result, even a failure, in a thread-safe
 * static.
 */
#include "seal/sodium_start.h"

#include <sodium.h>

namespace mirelith::seal {

Status startSodium() {
    static const bool started = sodium_init() >= 0;
    if (!started) {
        return Error{"the cryptography library could not start", ErrorKind::Other};
    }
    return Status::ok();
}

} // namespace mirelith::seal
