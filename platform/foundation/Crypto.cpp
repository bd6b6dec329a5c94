/*
 * Provides MD5, hex, Base64 and AES-128-CBC helpers. Qt does the digest and the text forms
 * directly; both AES directions go through runAes, which asks a separately loaded library for its
 * function table and keeps that table for the life of the process. A wrong key or IV size, a
 * library that cannot be opened and a cipher error all come back as an empty optional.
 */
#include "platform/foundation/Crypto.h"

#include "platform/foundation/CryptoEngine.h"
#include "platform/foundation/LazyModule.h"

#include <QCryptographicHash>

namespace foundation {

namespace {

LazyModule& cipherModule() {
    static LazyModule module(QStringLiteral("libzovelle_crypto.so"));
    return module;
}

// The module's ciphers, opened on first use; null when the module cannot be opened.
const crypto::Ciphers* ciphers() {
    // The initialiser runs once, so a failed load is remembered as null and not tried again.
    static const crypto::Ciphers* const table = cipherModule().table<const crypto::Ciphers>(
        crypto::kEntryPoint, crypto::kInterfaceVersion, QStringLiteral("ciphers"));
    return table;
}

std::optional<QByteArray> runAes(const QByteArray& in, const QByteArray& key, const QByteArray& iv,
                                 bool padding, bool encrypt) {
    // The module receives bare pointers without lengths for key and IV, so their sizes have to be
    // checked here.
    if (key.size() != 16 || iv.size() != 16) return std::nullopt;
    const crypto::Ciphers* table = ciphers();
    if (table == nullptr) return std::nullopt;
    // The table's contract asks for inLength + 32 bytes of room: 16 plain bytes grow to 32 with
    // padding, and get 48 here.
    QByteArray out(in.size() + 32, '\0');
    int length = 0;
    if (!table->aes128Cbc(encrypt, reinterpret_cast<const unsigned char*>(key.constData()),
                          reinterpret_cast<const unsigned char*>(iv.constData()), padding,
                          reinterpret_cast<const unsigned char*>(in.constData()),
                          static_cast<int>(in.size()), reinterpret_cast<unsigned char*>(out.data()),
                          &length)) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

}  // namespace

QByteArray md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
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
        // The break goes before every line but the first: 8 characters at lineLength 5 give 5, a
        // break, then 3, with none at the end.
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
