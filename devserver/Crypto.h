#pragma once

#include <cstddef>
#include <string>

namespace devserver {

// Random session tokens and salted password hashes for the development server's users.

// Returns `bytes` random bytes from the system's secure generator as lower-case hexadecimal.
[[nodiscard]] std::string randomHex(std::size_t bytes);

// Returns a self-describing PBKDF2-HMAC-SHA256 hash of `password` with a fresh random salt:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
[[nodiscard]] std::string hashPassword(const std::string& password);

// Tells whether `password` matches a hash made by hashPassword(); malformed hashes never match.
[[nodiscard]] bool verifyPassword(const std::string& password, const std::string& encoded);

}  // namespace devserver
