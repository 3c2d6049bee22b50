// The MD5 message digest (RFC 1321) over bytes fed in any number of parts.
#include "platform/linux/base/src/util/md5.h"

#include <cstdio>
#include <cstring>

namespace {
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t loadLittle(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

inline void storeLittle(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

#define MD5_STEP(f, a, b, c, d, x, s, ac) \
  do {                                    \
    (a) += f((b), (c), (d)) + (x) + (ac); \
    (a) = rotateLeft((a), (s)) + (b);     \
  } while (0)
#define MD5_F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define MD5_G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
}  // namespace

MD5::MD5() { reset(); std::memset(digest_, 0, sizeof digest_); }

MD5::MD5(const unsigned char* input, uint32_t length) : MD5() { update(input, length); }

MD5::MD5(const std::string& text) : MD5() {
  update(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()));
}

MD5::MD5(const std::array<uint8_t, 16>& storedDigest) : MD5() {
  std::memcpy(digest_, storedDigest.data(), sizeof digest_);
  std::memset(state_, 0, sizeof state_);
  open_ = false;
}

void MD5::reset() {
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  count_[0] = count_[1] = 0;
  std::memset(buffer_, 0, sizeof buffer_);
  open_ = true;
}

void MD5::update(const unsigned char* input, uint32_t length) {
  if (input == nullptr || length == 0) return;
  uint32_t index = (count_[0] >> 3) & 0x3F;
  const uint32_t bitsLow = length << 3;
  count_[0] += bitsLow;
  if (count_[0] < bitsLow) ++count_[1];
  count_[1] += length >> 29;
  const uint32_t space = 64 - index;
  uint32_t i = 0;
  if (length >= space) {
    std::memcpy(buffer_ + index, input, space);
    transform(buffer_);
    for (i = space; i + 63 < length; i += 64) transform(input + i);
    index = 0;
  }
  std::memcpy(buffer_ + index, input + i, length - i);
}

void MD5::update(unsigned char byte) { update(&byte, 1); }

void MD5::update(const char* input, int length) {
  if (input == nullptr || length <= 0) return;
  update(reinterpret_cast<const unsigned char*>(input), static_cast<uint32_t>(length));
}

void MD5::finalize() {
  if (!open_) return;
  uint8_t bits[8];
  storeLittle(bits, count_[0]);
  storeLittle(bits + 4, count_[1]);
  const uint32_t index = (count_[0] >> 3) & 0x3F;
  const uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  static const uint8_t padding[64] = {0x80};
  update(padding, padLength);
  update(bits, 8);
  for (int i = 0; i < 4; ++i) storeLittle(digest_ + 4 * i, state_[i]);
  std::memset(state_, 0, sizeof state_);
  std::memset(buffer_, 0, sizeof buffer_);
  open_ = false;
}

const uint8_t* MD5::digest() {
  finalize();
  return digest_;
}

uint8_t MD5::operator[](int index) {
  finalize();
  if (index < 0) index = 0;
  if (index > 15) index = 15;
  return digest_[index];
}

std::string MD5::hexdigest() {
  finalize();
  static const char digits[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = digits[digest_[i] >> 4];
    text[2 * i + 1] = digits[digest_[i] & 0x0F];
  }
  return text;
}

std::string MD5::stateString() const {
  std::string text;
  char item[16];
  for (uint32_t word : state_) {
    std::snprintf(item, sizeof item, "%08x:", word);
    text += item;
  }
  for (uint32_t word : count_) {
    std::snprintf(item, sizeof item, "%08x:", word);
    text += item;
  }
  for (uint8_t byte : buffer_) {
    std::snprintf(item, sizeof item, "%02x:", byte);
    text += item;
  }
  return text;
}

bool operator<(MD5& a, MD5& b) { return std::memcmp(a.digest(), b.digest(), 16) < 0; }
bool operator==(MD5& a, MD5& b) { return std::memcmp(a.digest(), b.digest(), 16) == 0; }

void MD5::transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = loadLittle(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];

  MD5_STEP(MD5_F, a, b, c, d, x[0], 7, 0xd76aa478u);
  MD5_STEP(MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756u);
  MD5_STEP(MD5_F, c, d, a, b, x[2], 17, 0x242070dbu);
  MD5_STEP(MD5_F, b, c, d, a, x[3], 22, 0xc1bdceeeu);
  MD5_STEP(MD5_F, a, b, c, d, x[4], 7, 0xf57c0fafu);
  MD5_STEP(MD5_F, d, a, b, c, x[5], 12, 0x4787c62au);
  MD5_STEP(MD5_F, c, d, a, b, x[6], 17, 0xa8304613u);
  MD5_STEP(MD5_F, b, c, d, a, x[7], 22, 0xfd469501u);
  MD5_STEP(MD5_F, a, b, c, d, x[8], 7, 0x698098d8u);
  MD5_STEP(MD5_F, d, a, b, c, x[9], 12, 0x8b44f7afu);
  MD5_STEP(MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1u);
  MD5_STEP(MD5_F, b, c, d, a, x[11], 22, 0x895cd7beu);
  MD5_STEP(MD5_F, a, b, c, d, x[12], 7, 0x6b901122u);
  MD5_STEP(MD5_F, d, a, b, c, x[13], 12, 0xfd987193u);
  MD5_STEP(MD5_F, c, d, a, b, x[14], 17, 0xa679438eu);
  MD5_STEP(MD5_F, b, c, d, a, x[15], 22, 0x49b40821u);

  MD5_STEP(MD5_G, a, b, c, d, x[1], 5, 0xf61e2562u);
  MD5_STEP(MD5_G, d, a, b, c, x[6], 9, 0xc040b340u);
  MD5_STEP(MD5_G, c, d, a, b, x[11], 14, 0x265e5a51u);
  MD5_STEP(MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aau);
  MD5_STEP(MD5_G, a, b, c, d, x[5], 5, 0xd62f105du);
  MD5_STEP(MD5_G, d, a, b, c, x[10], 9, 0x02441453u);
  MD5_STEP(MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681u);
  MD5_STEP(MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8u);
  MD5_STEP(MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6u);
  MD5_STEP(MD5_G, d, a, b, c, x[14], 9, 0xc33707d6u);
  MD5_STEP(MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87u);
  MD5_STEP(MD5_G, b, c, d, a, x[8], 20, 0x455a14edu);
  MD5_STEP(MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905u);
  MD5_STEP(MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8u);
  MD5_STEP(MD5_G, c, d, a, b, x[7], 14, 0x676f02d9u);
  MD5_STEP(MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8au);

  MD5_STEP(MD5_H, a, b, c, d, x[5], 4, 0xfffa3942u);
  MD5_STEP(MD5_H, d, a, b, c, x[8], 11, 0x8771f681u);
  MD5_STEP(MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122u);
  MD5_STEP(MD5_H, b, c, d, a, x[14], 23, 0xfde5380cu);
  MD5_STEP(MD5_H, a, b, c, d, x[1], 4, 0xa4beea44u);
  MD5_STEP(MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9u);
  MD5_STEP(MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60u);
  MD5_STEP(MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70u);
  MD5_STEP(MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6u);
  MD5_STEP(MD5_H, d, a, b, c, x[0], 11, 0xeaa127fau);
  MD5_STEP(MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085u);
  MD5_STEP(MD5_H, b, c, d, a, x[6], 23, 0x04881d05u);
  MD5_STEP(MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039u);
  MD5_STEP(MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5u);
  MD5_STEP(MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8u);
  MD5_STEP(MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665u);

  MD5_STEP(MD5_I, a, b, c, d, x[0], 6, 0xf4292244u);
  MD5_STEP(MD5_I, d, a, b, c, x[7], 10, 0x432aff97u);
  MD5_STEP(MD5_I, c, d, a, b, x[14], 15, 0xab9423a7u);
  MD5_STEP(MD5_I, b, c, d, a, x[5], 21, 0xfc93a039u);
  MD5_STEP(MD5_I, a, b, c, d, x[12], 6, 0x655b59c3u);
  MD5_STEP(MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92u);
  MD5_STEP(MD5_I, c, d, a, b, x[10], 15, 0xffeff47du);
  MD5_STEP(MD5_I, b, c, d, a, x[1], 21, 0x85845dd1u);
  MD5_STEP(MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4fu);
  MD5_STEP(MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0u);
  MD5_STEP(MD5_I, c, d, a, b, x[6], 15, 0xa3014314u);
  MD5_STEP(MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1u);
  MD5_STEP(MD5_I, a, b, c, d, x[4], 6, 0xf7537e82u);
  MD5_STEP(MD5_I, d, a, b, c, x[11], 10, 0xbd3af235u);
  MD5_STEP(MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bbu);
  MD5_STEP(MD5_I, b, c, d, a, x[9], 21, 0xeb86d391u);

  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}
