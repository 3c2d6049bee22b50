// The integrity check of a software-update package: an Ed25519 signature, made by the maker's
// signing key over the package's SHA-256 digest, checked with the public key the terminal holds.
// A file server can hand over any bytes, but it cannot make a signature that this check accepts.
#pragma once

#include <string>

namespace Isobus {

// The signature file beside a package: the package's name with this suffix (64 raw bytes).
constexpr const char* kUpdateSignatureSuffix = ".sig";

// True only when the public key (a PEM file) is an Ed25519 key and the signature file holds its
// valid signature of the package's SHA-256 digest. *reason says why not.
bool verifyUpdatePackage(const std::string& packagePath, const std::string& signaturePath,
                         const std::string& publicKeyPath, std::string* reason = nullptr);

// SHA-256 of a file, 32 raw bytes; empty when the file cannot be read.
std::string fileSha256(const std::string& path);

}  // namespace Isobus
