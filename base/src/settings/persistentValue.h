// One named value that survives a restart: its text form lives in the file "Persistent<name>" of
// the storage configuration folder, written behind the changes, and is read back when the value
// is built. New values can also arrive through the change slot.
//
// A stored text that is not wholly a value of the type (a damaged or foreign file) is not taken:
// the value in force stays, the log names the file, and the file is written again with that value,
// so that it is whole once more. A file far larger than any value of the type is refused the same
// way without being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <type_traits>

#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/util/logSeam.h"

namespace persistentvalue {

// A value of the type read from the whole text with the stream's extraction, blanks around it
// allowed; false for anything more, a number beyond the type's range, or a sign before an
// unsigned number (which extraction would wrap round).
template <typename N>
bool readWhole(const std::string& text, N& value) {
  try {
    std::istringstream stream(text);
    if (std::is_unsigned<N>::value) {
      stream >> std::ws;
      if (stream.peek() == '-' || stream.peek() == '+') return false;
    }
    N read{};
    if (!(stream >> read)) return false;
    stream >> std::ws;
    if (!stream.eof()) return false;
    value = read;
    return true;
  } catch (...) {
    return false;
  }
}

// The most a stored text may hold: a number or a flag takes a few characters (blanks around it
// are allowed, so far more than that), a text value a screen's string.
template <typename T>
constexpr std::size_t maximumTextBytes() {
  return std::is_same<T, std::string>::value ? std::size_t(64) << 10 : std::size_t(4096);
}

}  // namespace persistentvalue

template <typename T>
class PersistentValue : public PersistentObject {
public:
  PersistentValue(const std::string& name, T defaultValue, int delay, int maximumDelay)
      : PersistentObject(name, delay, maximumDelay, persistentvalue::maximumTextBytes<T>()),
        m_changeSlot([this](T value) { set(value); }),
        m_default(defaultValue),
        m_value(defaultValue) {
    loadStored();
  }
  ~PersistentValue() override = default;

  // Stores the value and schedules its write (also when it did not change).
  void set(const T& value) {
    m_value = value;
    setData(toText(value));
  }
  T get() const { return m_value; }

  // The value's text form; empty when the stream fails.
  std::string toText(const T& value) const {
    try {
      std::ostringstream text;
      text << value;
      return text.str();
    } catch (...) {
      return std::string();
    }
  }
  // The value read from its whole text form; false when the text is not one.
  bool readText(const std::string& text, T& value) const { return persistentvalue::readWhole(text, value); }
  // The value read from its text form; the default when the text is not one.
  T fromText(const std::string& text) const {
    T value = m_default;
    return readText(text, value) ? value : m_default;
  }
  // Takes the stored text when there is one; one that is not a value is replaced by the value in
  // force.
  void loadStored() {
    const std::string stored = getData();
    const uint64_t size = refusedBytes() != 0 ? refusedBytes() : stored.size();
    if (size == 0) return;
    T value = m_value;
    if (refusedBytes() == 0 && readText(stored, value)) {
      m_value = value;
      return;
    }
    const std::string kept = toText(m_value);
    LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                       "could not read a value from " << filePath() << " (" << size << " bytes"
                                                      << (refusedBytes() != 0 ? ", far more than a value holds" : "")
                                                      << "); writing it again with " << kept);
    setData(kept);
  }

  libbase::Slot<T>& changeSlot() { return m_changeSlot; }

private:
  libbase::Slot<T> m_changeSlot;
  T m_default;
  T m_value;
};

// A text is stored and read back whole: blanks, line ends and all (stream extraction would
// keep only its first word).
template <>
inline std::string PersistentValue<std::string>::toText(const std::string& value) const {
  return value;
}

template <>
inline bool PersistentValue<std::string>::readText(const std::string& text, std::string& value) const {
  value = text;
  return true;
}
