// A growable array that survives a restart: one line per element in the file
// "Persistent<name>" of the storage configuration folder, written behind the changes.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/base/src/files/persistentObject.h"

// The text of one element and the element read back from it. Numbers use a string stream with
// default flags (so a double keeps 6 significant digits, and "12abc" reads as 12); a text that
// cannot be read gives the fallback.
template <typename T>
struct PersistentElementText {
  static std::string format(const T& value) {
    try {
      std::ostringstream text;
      text << value;
      return text.str();
    } catch (...) {
      return std::string();
    }
  }
  static T parse(const std::string& text, const T& fallback) {
    try {
      std::istringstream stream(text);
      T value = fallback;
      if (!(stream >> value)) return fallback;
      return value;
    } catch (...) {
      return fallback;
    }
  }
};

// A list of counts: each count followed by "|" ("12|0|7|"); a last count without its "|" is not
// taken. Reading stops at the first thing that is not a number and a character, so a damaged line
// gives the numbers before it.
template <>
struct PersistentElementText<std::vector<unsigned short>> {
  static std::string format(const std::vector<unsigned short>& values) {
    std::ostringstream text;
    for (const unsigned short value : values) text << value << '|';
    return text.str();
  }
  static std::vector<unsigned short> parse(const std::string& text, const std::vector<unsigned short>& fallback) {
    try {
      std::istringstream stream(text);
      std::vector<unsigned short> values;
      for (;;) {
        unsigned short value = 0;
        char separator = ' ';
        if (!(stream >> value) || !stream.get(separator)) break;
        if (separator == '|') values.push_back(value);
      }
      return values;
    } catch (...) {
      return fallback;
    }
  }
};

template <typename T>
class PersistentArray : public PersistentObject {
public:
  PersistentArray(const std::string& name, const T& defaultElement, int delay, int maximumDelay)
      : PersistentObject(name, delay, maximumDelay), m_defaultElement(defaultElement) {
    load();
  }
  ~PersistentArray() override = default;

  std::size_t size() const { return elements.size(); }
  // The element, or the default element beyond the end (the array does not grow).
  const T& at(std::size_t index) const { return index < elements.size() ? elements[index] : m_defaultElement; }

  // Grows the array with default elements as needed. A value equal to what at() gives already
  // changes and writes nothing.
  void setAt(const T& value, std::size_t index, bool saveNow) {
    if (at(index) == value) return;
    if (index >= elements.size()) elements.resize(index + 1, m_defaultElement);
    elements[index] = value;
    if (saveNow) save();
  }
  void clear() {
    if (elements.empty()) return;
    elements.clear();
    save();
  }
  void save() {
    std::ostringstream text;
    for (const T& element : elements) text << PersistentElementText<T>::format(element) << '\n';
    setData(text.str());
  }

  const T& defaultElement() const { return m_defaultElement; }

  // One element, readable and assignable (an assignment is a setAt that saves).
  class Element {
  public:
    Element(PersistentArray& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    operator T() const { return m_owner.at(m_index); }
    Element& operator=(const T& value) {
      m_owner.setAt(value, m_index, true);
      return *this;
    }

  private:
    PersistentArray& m_owner;
    std::size_t m_index;
  };
  Element operator[](std::size_t index) { return Element(*this, index); }

protected:
  // For derived classes that fill the array themselves and save when done.
  T& elementForWrite(std::size_t index) {
    if (index >= elements.size()) elements.resize(index + 1, m_defaultElement);
    return elements[index];
  }

  std::vector<T> elements;

private:
  // Only whole lines count: a last line without its line end is not read.
  void load() {
    std::istringstream stream(getData());
    std::string line;
    while (stream.good()) {
      std::getline(stream, line, '\n');
      if (!stream.good()) break;
      elements.push_back(PersistentElementText<T>::parse(line, m_defaultElement));
    }
  }

  T m_defaultElement;
};
