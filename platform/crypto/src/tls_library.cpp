/*
 * Initialises OpenSSL once, on the first call, without registering its exit-time cleanup.
 */
#include "crypto/tls_library.h"

#include <openssl/crypto.h>

namespace kiv::crypto {

void start_tls_library() {
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  (void)started;
}

}  // namespace kiv::crypto
