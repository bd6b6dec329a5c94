#pragma once
// AES-128-CBC and Base64 on byte buffers, the way the web identity token needs them: key and
// IV texts of up to 16 UTF-8 bytes, zero-filled; the plain bytes zero-filled to whole blocks.

#include <QByteArray>
#include <QString>

#include <optional>

namespace common {

/// Appends 16 - (n mod 16) zero bytes (1 to 16) and enciphers with AES-128-CBC without a
/// padding option. Nothing on a cipher error or a key or IV longer than 16 bytes.
[[nodiscard]] std::optional<QByteArray> AES128EncryptWithKey(const QByteArray& data,
                                                             const QString& key, const QString& iv);
/// Deciphers AES-128-CBC without removing any padding.
[[nodiscard]] std::optional<QByteArray> AES128DecryptWithKey(const QByteArray& data,
                                                             const QString& key, const QString& iv);
/// Base64 decoding and encoding (standard alphabet, "=" padding, no line breaks).
[[nodiscard]] QByteArray dataWithBase64EncodedString(const QString& text);
[[nodiscard]] QString base64Encoding(const QByteArray& data);

/// Appends 16 - (n mod 16) zero bytes: always at least one, a whole block for full blocks.
[[nodiscard]] QByteArray zeroFillToBlocks(const QByteArray& data);

}  // namespace common
