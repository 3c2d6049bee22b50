// One named value that survives a restart: its text form lives in the file "Persistent<name>" of
// the storage configuration folder, written behind the changes, and is read back when the value
// is built. New values can also arrive through the change slot.
//
// A stored file that does not hold a value the setters could have stored (a damaged or foreign
// file: not wholly a value of the type, empty, or a value the owner's check refuses) is not
// taken: the value in force stays, the log names the file with what it held, and the file is
// written again with that value, so that it is whole once more. A file far larger than any value
// of the type is refused the same way without being read. A UTF-8 byte-order mark that an editor
// put before the value is no part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "base/src/settings/foreignSettings.h"
#include "base/src/sigslot/libbaseSignal.h"
#include "platform/linux/base/src/files/persistentObject.h"
#include "platform/linux/base/src/util/byteOrderMark.h"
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

// An empty file is how the empty text is stored; for any other type it is a file that lost what
// it held.
template <typename T>
constexpr bool emptyIsStoredValue() {
  return std::is_same<T, std::string>::value;
}

// The most of a refused file's text that a log line shows.
constexpr std::size_t kShownBytes = 32;

}  // namespace persistentvalue

template <typename T>
class PersistentValue : public PersistentObject {
public:
  // Why a value read from the file is not taken, in a few words ("outside 0..128"); empty when it
  // is taken. The owner gives the check that the value's setters apply, so that a stored value
  // meets the bounds of one that is set (a file cut short can still hold a number of the type).
  using Refusal = std::function<std::string(const T&)>;

  PersistentValue(const std::string& name, T defaultValue, int delay, int maximumDelay, Refusal refusal = Refusal())
      : PersistentObject(name, delay, maximumDelay, persistentvalue::maximumTextBytes<T>()),
        m_changeSlot([this](T value) { set(value); }),
        m_default(defaultValue),
        m_value(defaultValue),
        m_refusal(std::move(refusal)) {
    loadStored();
  }
  ~PersistentValue() override = default;

  // Stores the value and schedules its write (also when it did not change).
  void set(const T& value) {
    m_value = value;
    setData(toText(value));
  }
  T get() const { return m_value; }
  const T& defaultValue() const { return m_default; }
  // Why the owner's check refuses the value, the check a stored value meets; empty when it passes
  // (and without a check). A setter that applies it stores only what the next start reads back.
  std::string refusalOf(const T& value) const { return m_refusal ? m_refusal(value) : std::string(); }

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
  // Takes the stored value when there is one that the setters could have stored; any other is
  // named in the log and replaced by the value in force.
  void loadStored() {
    if (!storedFileFound()) return;
    const std::string& stored = getData();
    if (stored.empty() && refusedBytes() == 0 && persistentvalue::emptyIsStoredValue<T>()) return;
    T value = m_value;
    std::string why;
    bool unread = true;
    if (refusedBytes() != 0) {
      why = std::to_string(refusedBytes()) + " bytes, far more than a value holds";
    } else if (stored.empty()) {
      why = "0 bytes, empty";
    } else if (!readText(withoutByteOrderMark(stored), value)) {
      why = std::to_string(stored.size()) + " bytes, " + foreignSettingsQuoted(stored, persistentvalue::kShownBytes);
    } else {
      why = refusalOf(value);
      if (why.empty()) {
        m_value = value;
        return;
      }
      unread = false;
    }
    const std::string kept = toText(m_value);
    if (unread)
      LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                         "could not read a value from " << filePath() << " (" << why << "); writing it again with "
                                                        << kept);
    else
      LIBBASE_LOG_STREAM(LEV_WARNING, "cfilefunc",
                         "could not take the value " << toText(value) << " from " << filePath() << " (" << why
                                                     << "); writing it again with " << kept);
    setData(kept);
  }

  libbase::Slot<T>& changeSlot() { return m_changeSlot; }

private:
  libbase::Slot<T> m_changeSlot;
  T m_default;
  T m_value;
  Refusal m_refusal;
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
