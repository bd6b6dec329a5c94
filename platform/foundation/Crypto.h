#pragma once
// Digests, ciphers and Base64: Qt, and OpenSSL in a module opened with the first cipher.

#include <QByteArray>

#include <optional>

namespace foundation {

/// The MD5 digest (16 bytes).
[[nodiscard]] QByteArray md5(const QByteArray& data);

/// AES-128-CBC. Key and IV are 16 bytes each. With `pkcs7Padding` the plain bytes are padded
/// (always adding 1 to 16 bytes); without it their length must be a multiple of 16.
/// Nothing when the cipher reports an error.
[[nodiscard]] std::optional<QByteArray> aes128CbcEncrypt(const QByteArray& plain,
                                                         const QByteArray& key,
                                                         const QByteArray& iv, bool pkcs7Padding);
/// The inverse of `aes128CbcEncrypt`; with `pkcs7Padding` false no padding is removed.
[[nodiscard]] std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& cipher,
                                                         const QByteArray& key,
                                                         const QByteArray& iv, bool pkcs7Padding);

/// Standard Base64 (RFC 4648, "=" padding); with `lineLength` > 0, lines of that many
/// characters separated by "\r\n".
[[nodiscard]] QByteArray base64Encode(const QByteArray& data, int lineLength = 0);
/// Decodes standard Base64, ignoring white space and line ends.
[[nodiscard]] QByteArray base64Decode(const QByteArray& text);

/// Lower-case hexadecimal text of bytes.
[[nodiscard]] QByteArray hexLower(const QByteArray& data);

}  // namespace foundation
