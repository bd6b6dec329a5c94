#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// Random session tokens and salted password hashes for the development server's users, and the
// digests and ciphers of the tokens that clients make from their settings.

// Returns `bytes` random bytes from the system's secure generator as lower-case hexadecimal.
[[nodiscard]] std::string randomHex(std::size_t bytes);

// Returns a self-describing PBKDF2-HMAC-SHA256 hash of `password` with a fresh random salt:
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
[[nodiscard]] std::string hashPassword(const std::string& password);

// Tells whether `password` matches a hash made by hashPassword(); malformed hashes never match.
[[nodiscard]] bool verifyPassword(const std::string& password, const std::string& encoded);

// Returns the 16 bytes of the MD5 digest of `text`.
[[nodiscard]] std::string md5(std::string_view text);

// Returns the MD5 digest of `text` as 32 lower-case hexadecimal digits.
[[nodiscard]] std::string md5Hex(std::string_view text);

// Deciphers `cipher`, AES-128-CBC under `key` and `iv` (16 bytes each) of a plain text filled up
// with zero bytes to whole blocks, and with `pkcs7` padded after that as PKCS#7 pads; returns the
// plain text without its padding and zero bytes, or nothing when it does not decipher.
[[nodiscard]] std::optional<std::string> decipherZeroFilled(const std::string& cipher,
                                                            const std::string& key,
                                                            const std::string& iv, bool pkcs7);

}  // namespace devserver
