/*
 * Fits texts and data to the 16-byte blocks of AES and passes them to the platform's cipher and
 * Base64 functions.
 */
#include "common/DataAES.h"

#include "platform/foundation/Crypto.h"

namespace common {

namespace {

constexpr int kBlock = 16;

// A 16-byte key or IV buffer: zeros overwritten by the text's UTF-8 bytes.
std::optional<QByteArray> keyBuffer(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The limit counts bytes, not characters: six characters of three bytes each make 18 and are
    // refused.
    if (bytes.size() > kBlock) return std::nullopt;
    QByteArray buffer(kBlock, '\0');
    buffer.replace(0, bytes.size(), bytes);
    return buffer;
}

}  // namespace

QByteArray zeroFillToBlocks(const QByteArray& data) {
    // 20 bytes get 12 more and become 32; 16 also become 32, and empty input becomes one block.
    return data + QByteArray(kBlock - data.size() % kBlock, '\0');
}

std::optional<QByteArray> AES128EncryptWithKey(const QByteArray& data, const QString& key,
                                               const QString& iv) {
    const auto k = keyBuffer(key);
    const auto v = keyBuffer(iv);
    if (!k || !v) return std::nullopt;
    return foundation::aes128CbcEncrypt(zeroFillToBlocks(data), *k, *v, false);
}

std::optional<QByteArray> AES128DecryptWithKey(const QByteArray& data, const QString& key,
                                               const QString& iv) {
    const auto k = keyBuffer(key);
    const auto v = keyBuffer(iv);
    // Only whole blocks can be deciphered. The fill stays on the result, where it looks the same
    // as zeros that ended the data.
    if (!k || !v || data.size() % kBlock != 0) return std::nullopt;
    return foundation::aes128CbcDecrypt(data, *k, *v, false);
}

QByteArray dataWithBase64EncodedString(const QString& text) {
    // Base64 text is ASCII, which Latin-1 carries unchanged.
    return foundation::base64Decode(text.toLatin1());
}

QString base64Encoding(const QByteArray& data) {
    return QString::fromLatin1(foundation::base64Encode(data));
}

}  // namespace common
