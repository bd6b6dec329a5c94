// The cipher module: OpenSSL behind the plain table of platform/foundation/CryptoEngine.h.

#include "platform/foundation/CryptoEngine.h"

#include <openssl/evp.h>

#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Returns false on the first OpenSSL call that fails and sets outLength only on success, though
// out may hold partial data by then. With padding, 16 input bytes encrypt to 32, so out needs room
// for one block more than the input.
bool aes128Cbc(bool encrypt, const unsigned char* key, const unsigned char* iv, bool padding,
               const unsigned char* in, int inLength, unsigned char* out, int* outLength) {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        return false;
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, in, inLength) != 1) return false;
    // Without padding, this step fails unless the input length is a multiple of 16.
    if (EVP_CipherFinal_ex(ctx.get(), out + written, &last) != 1) return false;
    *outLength = written + last;
    return true;
}

const foundation::crypto::Ciphers kCiphers{&aes128Cbc};

}  // namespace

// C linkage keeps the symbol name unmangled. The table is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const foundation::crypto::Ciphers*
zovelle_crypto_engine(int version) {
    return version == foundation::crypto::kInterfaceVersion ? &kCiphers : nullptr;
}
