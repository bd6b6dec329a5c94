#pragma once
// The line between the program and its cipher module (libzovelle_crypto.so, built from
// platform/foundation/engine/ on OpenSSL). The module is opened when the first cipher runs, so
// that a start that ciphers nothing never maps OpenSSL's library. Only plain C types cross.

namespace foundation::crypto {

/// Bumped whenever the table below changes, so that a stale module is refused.
inline constexpr int kInterfaceVersion = 1;
/// The module's one exported entry point: `const Ciphers* zovelle_crypto_engine(int version)`,
/// null when the module was built for another version.
inline constexpr const char* kEntryPoint = "zovelle_crypto_engine";

struct Ciphers {
    /// AES-128-CBC over `inLength` bytes into `out` (room for inLength + 32 bytes), with or
    /// without PKCS#7 padding; sets `outLength`. False when the cipher reports an error.
    bool (*aes128Cbc)(bool encrypt, const unsigned char* key, const unsigned char* iv, bool padding,
                      const unsigned char* in, int inLength, unsigned char* out, int* outLength);
};

}  // namespace foundation::crypto
