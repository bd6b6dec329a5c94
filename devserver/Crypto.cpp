/*
 * Makes random tokens, password hashes and MD5 digests, and undoes AES-128-CBC, with OpenSSL doing
 * the cryptography. A password hash is one text that carries its scheme, iteration count and salt,
 * so verifying needs nothing but that text and the password: it splits the fields, derives again
 * with the stored values and compares. Malformed stored text gives false, while a failure of the
 * random generator or of the derivation throws.
 */
#include "devserver/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace devserver {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
// Used for new hashes only: verifying reads the count from the stored text, so older hashes still
// match after a change here.
constexpr int kIterations = 100000;
constexpr std::size_t kSaltBytes = 16;
// Verifying requires exactly this length, so changing it makes every stored hash fail.
constexpr std::size_t kHashBytes = 32;

std::string toHex(const std::vector<unsigned char>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0f]);
    }
    return hex;
}

// Accepts digits of either case. On false, `bytes` may hold the pairs read before the bad one.
bool fromHex(std::string_view hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned int value = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
        // from_chars stops at the first character that is no digit: "1g" parses as 1 without an
        // error, and only the end pointer shows that a character was left over.
        if (error != std::errc() || end != hex.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

std::vector<unsigned char> derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

// Splits "a$b$c$d" into its four fields.
bool splitFields(std::string_view text, std::string_view (&fields)[4]) {
    for (int i = 0; i < 3; ++i) {
        const auto dollar = text.find('$');
        if (dollar == std::string_view::npos) {
            return false;
        }
        fields[i] = text.substr(0, dollar);
        text.remove_prefix(dollar + 1);
    }
    // The fields are views into the caller's text, which must outlive them.
    fields[3] = text;
    // A fourth dollar sign means too many fields, so the text is refused.
    return text.find('$') == std::string_view::npos;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // Without this check a failure would hand out the zero-filled buffer as a token.
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    return toHex(buffer);
}

std::string hashPassword(const std::string& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + toHex(salt) + "$" +
           toHex(derive(password, salt, kIterations));
}

bool verifyPassword(const std::string& password, const std::string& encoded) {
    std::string_view fields[4];
    if (!splitFields(encoded, fields) || fields[0] != kScheme) {
        return false;
    }
    int iterations = 0;
    const auto [end, error] =
        std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), iterations);
    // The whole field must be a number, so "1000x" is refused, and so are zero and negative
    // counts.
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || iterations < 1) {
        return false;
    }
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    // The length check also keeps the comparison below within `expected`.
    if (!fromHex(fields[2], salt) || !fromHex(fields[3], expected) ||
        expected.size() != kHashBytes) {
        return false;
    }
    const auto actual = derive(password, salt, iterations);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

std::string md5(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    // The size is passed because a digest may contain zero bytes, which would cut a C string
    // short.
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string md5Hex(std::string_view text) {
    const std::string digest = md5(text);
    return toHex(std::vector<unsigned char>(digest.begin(), digest.end()));
}

std::optional<std::string> decipherZeroFilled(const std::string& cipher, const std::string& key,
                                              const std::string& iv, bool pkcs7) {
    if (cipher.empty() || cipher.size() % 16 != 0 || key.size() != 16 || iv.size() != 16)
        return std::nullopt;
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // One block more than the input, the room OpenSSL asks for when deciphering with padding.
    std::string plain(cipher.size() + 16, '\0');
    int written = 0;
    int finished = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // The steps run in this order and stop at the first failure. Without `pkcs7` no padding is
    // checked, so a wrong key yields meaningless bytes, not nullopt.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data())) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), pkcs7 ? 1 : 0) != 1 ||
        EVP_DecryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(cipher.data()),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out + written, &finished) != 1) {
        return std::nullopt;
    }
    // Take "abc" filled with 13 zeros, then padded by PKCS#7 to 32 bytes: OpenSSL drops the last
    // 16, and the loop below drops the 13 zeros. Zeros that ended the text itself go too.
    plain.resize(static_cast<std::size_t>(written + finished));
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    return plain;
}

}  // namespace devserver
