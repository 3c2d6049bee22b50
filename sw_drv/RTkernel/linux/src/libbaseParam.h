// Optional value: a value together with a flag that says whether it was given.
#pragma once

#include <type_traits>

namespace libbase {

template <typename T>
class TParam {
public:
  // Unset, with the value zero.
  TParam() : m_value(T()), m_isSet(false) {}

  // From the flag alone, with the value zero. Only a real bool selects this form, so that an
  // integer argument always means a value (TParam<double>(1) holds 1.0).
  template <typename B, typename std::enable_if<std::is_same<B, bool>::value, int>::type = 0>
  explicit TParam(B isSet) : m_value(T()), m_isSet(isSet) {}

  TParam(const T& value, bool isSet) : m_value(value), m_isSet(isSet) {}

  // A given value is set.
  TParam(const T& value) : m_value(value), m_isSet(true) {}  // NOLINT: implicit on purpose

  TParam(const TParam&) = default;
  TParam& operator=(const TParam&) = default;

  T get() const { return m_value; }
  T& value() { return m_value; }
  const T& value() const { return m_value; }
  bool isSet() const { return m_isSet; }

  void set(const T& value) {
    m_value = value;
    m_isSet = true;
  }
  void reset() {
    m_value = T();
    m_isSet = false;
  }
  T valueOr(const T& fallback) const { return m_isSet ? m_value : fallback; }

  bool operator==(const TParam& other) const { return m_value == other.m_value && m_isSet == other.m_isSet; }
  bool operator!=(const TParam& other) const { return !(*this == other); }

private:
  T m_value;
  bool m_isSet;
};

}  // namespace libbase
