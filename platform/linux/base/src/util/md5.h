// The MD5 message digest (RFC 1321) over bytes fed in any number of parts.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class MD5 {
public:
  MD5();
  MD5(const unsigned char* input, uint32_t length);
  explicit MD5(const std::string& text);
  // A closed digest that holds a stored value, for comparisons.
  explicit MD5(const std::array<uint8_t, 16>& storedDigest);
  MD5(const MD5&) = default;
  MD5& operator=(const MD5&) = default;

  void reset();
  void update(const unsigned char* input, uint32_t length);
  void update(unsigned char byte);
  void update(const char* input, int length);  // nothing for length <= 0
  void finalize();

  const uint8_t* digest();
  uint8_t operator[](int index);  // index clamped to 0..15
  std::string hexdigest();
  std::string stateString() const;

  friend bool operator<(MD5& a, MD5& b);
  friend bool operator==(MD5& a, MD5& b);

private:
  void transform(const uint8_t block[64]);

  uint32_t state_[4];
  uint32_t count_[2];  // bits fed so far, low word first
  uint8_t buffer_[64];
  bool open_;
  uint8_t digest_[16];
};
