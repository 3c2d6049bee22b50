// Test support: language files built field by field, with every header flag, font type and text block a test needs.
#pragma once

#include <string>

namespace xlatetest {

// A language file's parts; the defaults give a valid file of font type 0.
struct LanguageFile {
  std::string contents = "Velmora ISOBUS Language File, generated";
  std::string fontType = "0";
  std::string count = "3";
  std::string wideCount = "0";
  std::string major = "1";
  std::string minor = "4";
  std::string xlate = "7";
  std::string time = "2024-05-14 10:30:00 UTC";
  std::string implement = "Velmora Pulsara PX7720";
  std::string system = "Velmora ISOBUS system";
  std::string texts;           // the text block as it stands
  bool withText = true;        // a TEXT element at all
  bool languageBeforeText = true;

  // Appends an 8-bit text with its terminator.
  LanguageFile& text(const std::string& t) {
    texts += t;
    texts.push_back('\0');
    return *this;
  }
  // Appends a wide text: the marker, the units little-endian, a zero unit.
  LanguageFile& wide(const std::u16string& t) {
    texts += "\xFF\xFE";
    for (char16_t unit : t) {
      texts.push_back(static_cast<char>(unit & 0xFF));
      texts.push_back(static_cast<char>(unit >> 8));
    }
    texts.append(2, '\0');
    return *this;
  }

  std::string header() const {
    return "<HEADER><CONTENTS>" + contents + "</CONTENTS></HEADER>";
  }
  std::string language() const {
    return "<LANGUAGE><FONT_TYPE>" + fontType + "</FONT_TYPE><COUNT>" + count + "</COUNT><UNICODE_COUNT>" + wideCount +
           "</UNICODE_COUNT><REVISION><MAJOR>" + major + "</MAJOR><MINOR>" + minor + "</MINOR><XLATE>" + xlate +
           "</XLATE><TIME>" + time + "</TIME></REVISION><APPLICATION><IMPLEMENT_NAME>" + implement +
           "</IMPLEMENT_NAME><SYSTEM_DESCRIPTION>" + system + "</SYSTEM_DESCRIPTION></APPLICATION></LANGUAGE>";
  }
  std::string bytes() const {
    const std::string text = withText ? "<TEXT>" + texts + "</TEXT>" : "";
    return "<?xml version=\"1.0\"?>\n<FILE>" + header() + (languageBeforeText ? language() + text : text + language()) +
           "</FILE>\n";
  }
};

}  // namespace xlatetest
