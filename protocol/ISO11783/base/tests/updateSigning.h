// Test support: an Ed25519 signing key made for one test, its public key as a PEM file, and
// signatures of packages as the maker's signing step makes them (over the SHA-256 digest).
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "protocol/ISO11783/base/src/fileclient/updatePackageCheck.h"

namespace fctest {

class SigningKey {
public:
  SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
  ~SigningKey() { EVP_PKEY_free(m_key); }
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  bool writePublicKey(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = PEM_write_PUBKEY(f, m_key) == 1;
    std::fclose(f);
    return ok;
  }
  // Writes the signature of the file at path to signaturePath.
  bool sign(const std::string& path, const std::string& signaturePath) const {
    const std::string digest = Isobus::fileSha256(path);
    if (digest.size() != 32) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    size_t length = sizeof sig;
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key) == 1 &&
                    EVP_DigestSign(ctx, sig, &length, reinterpret_cast<const unsigned char*>(digest.data()),
                                   digest.size()) == 1;
    EVP_MD_CTX_free(ctx);
    if (!ok) return false;
    std::ofstream out(signaturePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sig), static_cast<std::streamsize>(length));
    return static_cast<bool>(out);
  }

private:
  EVP_PKEY* m_key;
};

}  // namespace fctest
