// The update package's signature check on the system's crypto library.
#include "protocol/ISO11783/base/src/fileclient/updatePackageCheck.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace Isobus {

namespace {

constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kMaxKeyFile = 16384;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool readSmallFile(const std::string& path, std::size_t limit, std::vector<unsigned char>& out) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  out.assign(limit + 1, 0);
  const std::size_t n = std::fread(out.data(), 1, out.size(), f.get());
  if (n > limit || std::ferror(f.get())) return false;
  out.resize(n);
  return true;
}

bool fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

std::string fileSha256(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return std::string();
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::string();
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f.get());
    if (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), n) != 1) return std::string();
    if (n < buffer.size()) break;
  }
  if (std::ferror(f.get())) return std::string();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::string();
  return std::string(reinterpret_cast<const char*>(digest), length);
}

bool verifyUpdatePackage(const std::string& packagePath, const std::string& signaturePath,
                         const std::string& publicKeyPath, std::string* reason) {
  std::vector<unsigned char> keyText;
  if (!readSmallFile(publicKeyPath, kMaxKeyFile, keyText) || keyText.empty())
    return fail(reason, "no public key for update packages");
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())),
                                                BIO_free);
  if (!bio) return fail(reason, "out of memory");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return fail(reason, "the public key is not an Ed25519 key");

  std::vector<unsigned char> signature;
  if (!readSmallFile(signaturePath, kSignatureSize, signature) || signature.size() != kSignatureSize)
    return fail(reason, "the signature is missing or not 64 bytes");
  const std::string digest = fileSha256(packagePath);
  if (digest.size() != 32) return fail(reason, "the package cannot be read");

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return fail(reason, "the signature check could not start");
  const int ok = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                 reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
  if (ok != 1) return fail(reason, "the signature does not match the package");
  return true;
}

}  // namespace Isobus
