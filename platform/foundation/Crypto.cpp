#include "platform/foundation/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace foundation {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::optional<QByteArray> runAes(const QByteArray& in, const QByteArray& key, const QByteArray& iv,
                                 bool padding, bool encrypt) {
    if (key.size() != 16 || iv.size() != 16) return std::nullopt;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return std::nullopt;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    QByteArray out(in.size() + 32, '\0');
    int written = 0;
    int last = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written,
                         reinterpret_cast<const unsigned char*>(in.constData()),
                         static_cast<int>(in.size())) != 1) {
        return std::nullopt;
    }
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) return std::nullopt;
    out.resize(written + last);
    return out;
}

}  // namespace

QByteArray md5(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, EVP_md5(),
               nullptr);
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

std::optional<QByteArray> aes128CbcEncrypt(const QByteArray& plain, const QByteArray& key,
                                           const QByteArray& iv, bool pkcs7Padding) {
    return runAes(plain, key, iv, pkcs7Padding, true);
}

std::optional<QByteArray> aes128CbcDecrypt(const QByteArray& cipher, const QByteArray& key,
                                           const QByteArray& iv, bool pkcs7Padding) {
    return runAes(cipher, key, iv, pkcs7Padding, false);
}

QByteArray base64Encode(const QByteArray& data, int lineLength) {
    const QByteArray plain = data.toBase64();
    if (lineLength <= 0) return plain;
    QByteArray out;
    for (qsizetype i = 0; i < plain.size(); i += lineLength) {
        if (i > 0) out += "\r\n";
        out += plain.mid(i, lineLength);
    }
    return out;
}

QByteArray base64Decode(const QByteArray& text) {
    QByteArray compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') compact.append(c);
    }
    return QByteArray::fromBase64(compact);
}

QByteArray hexLower(const QByteArray& data) {
    return data.toHex();
}

}  // namespace foundation
