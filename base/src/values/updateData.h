// Update records: a value together with the value last told to its receiver, so that only a change costs a message.
//
// A record starts unchanged (value and sent equal). Assigning a value changes only the value;
// isChanged compares it with the value last sent (with operator!=, so positions and sizes
// compare component by component and texts by content) or reports a forced record. A send pass
// calls sendIfChanged: when the record is changed, update hands the value to the receiver and,
// when the receiver took it, commit makes it the sent value. A value that the receiver refused
// keeps the record changed, so the next pass offers it again: nothing is ever believed shown
// that was not taken. Derived record kinds override update only. Used on one thread; no locks.
#pragma once

#include <cstdio>
#include <typeinfo>

namespace libbase {

// The root, so that records of any kind can be destroyed through one pointer type.
class TUpdateBase {
public:
  TUpdateBase() = default;
  virtual ~TUpdateBase() = default;
  TUpdateBase(const TUpdateBase&) = default;
  TUpdateBase& operator=(const TUpdateBase&) = default;
};

template <typename T>
class TUpdateData : public TUpdateBase {
public:
  explicit TUpdateData(const T& initial) : m_value(initial), m_sent(initial) {}
  TUpdateData(const TUpdateData& other) = default;
  ~TUpdateData() override = default;

  // Stores the value only: nothing is sent and the sent value stays.
  TUpdateData& operator=(const T& value) {
    m_value = value;
    return *this;
  }
  TUpdateData& operator=(const TUpdateData& other) = default;

  // The change, once: a changed record reports true and is committed without sending.
  virtual bool discard() {
    const bool changed = isChanged();
    if (changed) commit();
    return changed;
  }
  // Sends a changed record and commits it when the receiver took it; false when it was refused
  // (the record then stays changed).
  virtual bool sendIfChanged() {
    if (!isChanged()) return true;
    if (!update()) return false;
    commit();
    return true;
  }
  // The same pass under the name the position maps and their owners use.
  bool flush() { return sendIfChanged(); }
  virtual bool isChanged() const { return m_forced || m_value != m_sent; }
  virtual void commit() {
    m_sent = m_value;
    m_forced = false;
  }
  // A false flag never clears a force; only commit does.
  virtual void force(bool flag) { m_forced = m_forced || flag; }
  // Hands the value to the receiver; true when it was taken. Every record kind overrides it:
  // this one only says that it was not, and counts as taken so that the record is committed.
  virtual bool update() {
    warn("WARNING! This class doesn't override update() ");
    return true;
  }
  virtual void updateLocal() { warn("WARNING! This class doesn't override updateLocal() "); }

  const T& get() const { return m_value; }
  // The value for changes of single components (only the x of a position, for example).
  T& data() { return m_value; }
  const T& getSent() const { return m_sent; }
  bool isForced() const { return m_forced; }

private:
  void warn(const char* text) const {
    const char* name = typeid(*this).name();
    if (*name == '*') ++name;
    std::printf("%s%s\n", text, name);
    std::fflush(stdout);
  }

  T m_value;
  T m_sent;
  bool m_forced = false;
};

}  // namespace libbase
