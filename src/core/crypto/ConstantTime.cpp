/*
 * Compares contents with OpenSSL's `CRYPTO_memcmp`, which reads the same count from both sides,
 * hence the length check first.
 */
#include "core/crypto/ConstantTime.hpp"

#include <openssl/crypto.h>

namespace nimbletrace {

bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nimbletrace
