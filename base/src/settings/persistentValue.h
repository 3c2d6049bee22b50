// One named value that survives a restart: its text form lives in the file "Persistent<name>" of
// the storage configuration folder, written behind the changes, and is read back when the value
// is built. New values can also arrive through the change slot.
#pragma once

#include <sstream>
#include <string>

#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/files/persistentObject.h"

template <typename T>
class PersistentValue : public PersistentObject {
public:
  PersistentValue(const std::string& name, T defaultValue, int delay, int maximumDelay)
      : PersistentObject(name, delay, maximumDelay),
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
  // The value read from its text form; the default when nothing can be read.
  T fromText(const std::string& text) const {
    try {
      std::istringstream stream(text);
      T value = m_default;
      if (!(stream >> value)) return m_default;
      return value;
    } catch (...) {
      return m_default;
    }
  }
  void loadStored() {
    if (!getData().empty()) m_value = fromText(getData());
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
inline std::string PersistentValue<std::string>::fromText(const std::string& text) const {
  return text;
}
