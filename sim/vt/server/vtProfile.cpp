// Profile keys and their ranges; every value from a file or the command line is checked before it is taken.
#include "sim/vt/server/vtProfile.h"

#include "sim/vt/server/vtNumber.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace SimVt {

namespace {

bool size(const std::string& text, long long max, long long& w, long long& h) {
  const size_t x = text.find('x');
  if (x == std::string::npos) {
    if (!parseNumber(text, 1, max, w)) return false;
    h = w;
    return true;
  }
  return parseNumber(text.substr(0, x), 1, max, w) && parseNumber(text.substr(x + 1), 1, max, h);
}

bool yes(const std::string& text, bool& out) {
  if (text == "yes" || text == "on" || text == "1" || text == "true") return out = true, true;
  if (text == "no" || text == "off" || text == "0" || text == "false") return out = false, true;
  return false;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

const char* profileKeysHelp() {
  return "  version 2-6 | mask N or WxH | screen WxH | softkey WxH | physical-keys N | virtual-keys N |\n"
         "  navigation-keys N | graphic mono|16|256 | small-fonts N | large-fonts N | font-styles N |\n"
         "  memory BYTES | touch yes|no | pointing yes|no | hardware N | manufacturer own|N |\n"
         "  identity N | address N | software TEXT | children strict|loose | language CODE [...]\n";
}

bool setProfileValue(TVtProfile& p, const std::string& key, const std::string& value, std::string& error) {
  long long v = 0, w = 0, h = 0;
  bool flag = false;
  auto bad = [&](const char* what) {
    error = "'" + key + "' needs " + what + " (got '" + value + "')";
    return false;
  };
  if (key == "version") {
    if (!parseNumber(value, 2, 6, v)) return bad("a version from 2 to 6");
    p.version = static_cast<uint8_t>(v);
  } else if (key == "mask") {
    if (!size(value, 4096, w, h)) return bad("N or WxH pixels up to 4096");
    p.maskWidth = static_cast<uint16_t>(w);
    p.maskHeight = static_cast<uint16_t>(h);
  } else if (key == "screen") {
    if (!size(value, 8192, w, h)) return bad("WxH pixels up to 8192");
    p.screenWidth = static_cast<uint16_t>(w);
    p.screenHeight = static_cast<uint16_t>(h);
  } else if (key == "softkey") {
    if (!size(value, 255, w, h)) return bad("WxH pixels up to 255");
    p.softKeyWidth = static_cast<uint8_t>(w);
    p.softKeyHeight = static_cast<uint8_t>(h);
  } else if (key == "physical-keys") {
    if (!parseNumber(value, 0, 64, v)) return bad("0 to 64");
    p.physicalSoftKeys = static_cast<uint8_t>(v);
  } else if (key == "virtual-keys") {
    if (!parseNumber(value, 0, 255, v)) return bad("0 to 255");
    p.virtualSoftKeys = static_cast<uint8_t>(v);
  } else if (key == "navigation-keys") {
    if (!parseNumber(value, 0, 255, v)) return bad("0 to 255");
    p.navigationSoftKeys = static_cast<uint8_t>(v);
  } else if (key == "graphic") {
    if (value == "mono" || value == "0") p.graphicType = 0;
    else if (value == "16" || value == "1") p.graphicType = 1;
    else if (value == "256" || value == "2") p.graphicType = 2;
    else return bad("mono, 16 or 256");
  } else if (key == "small-fonts" || key == "large-fonts" || key == "font-styles" || key == "hardware") {
    if (!parseNumber(value, 0, 255, v)) return bad("0 to 255");
    uint8_t& field = key == "small-fonts" ? p.smallFonts
                     : key == "large-fonts" ? p.largeFonts
                     : key == "font-styles" ? p.fontStyles
                                            : p.hardware;
    field = static_cast<uint8_t>(v);
  } else if (key == "memory") {
    if (!parseNumber(value, 0, 0x7FFFFFFF, v)) return bad("a byte count");
    p.memory = static_cast<uint32_t>(v);
  } else if (key == "touch" || key == "pointing") {
    if (!yes(value, flag)) return bad("yes or no");
    const uint8_t bit = key == "touch" ? 0x01 : 0x02;
    p.hardware = static_cast<uint8_t>(flag ? p.hardware | bit : p.hardware & ~bit);
  } else if (key == "manufacturer") {
    if (value == "own") {
      p.manufacturer = 0xFFFF;
    } else {
      if (!parseNumber(value, 0, 2047, v)) return bad("own or 0 to 2047");
      p.manufacturer = static_cast<uint16_t>(v);
    }
  } else if (key == "identity") {
    if (!parseNumber(value, 0, 0x1FFFFF, v)) return bad("0 to 2097151");
    p.identity = static_cast<uint32_t>(v);
  } else if (key == "address") {
    if (!parseNumber(value, 0, 253, v)) return bad("0 to 253");
    p.address = static_cast<uint8_t>(v);
  } else if (key == "software") {
    if (value.size() > 200) return bad("a text of at most 200 characters");
    p.software = value;
  } else if (key == "children") {
    if (value != "strict" && value != "loose") return bad("strict or loose");
    p.strictChildren = value == "strict";
  } else if (key == "language") {
    return parseLanguage(p.language, value, error);
  } else {
    error = "unknown profile key '" + key + "'";
    return false;
  }
  return true;
}

bool loadProfile(TVtProfile& profile, const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read profile '" + path + "'";
    return false;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    size_t split = line.find('=');
    if (split == std::string::npos) split = line.find_first_of(" \t");
    const std::string key = trim(line.substr(0, split));
    const std::string value = split == std::string::npos ? std::string() : trim(line.substr(split + 1));
    if (!setProfileValue(profile, key, value, error)) {
      error = path + ":" + std::to_string(lineNumber) + ": " + error;
      return false;
    }
  }
  return true;
}

bool parseLanguage(TVtLanguage& language, const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string word;
  TVtLanguage next = language;
  if (!(in >> word) || word.size() != 2) {
    error = "a language needs a two-letter code first";
    return false;
  }
  next.code[0] = word[0];
  next.code[1] = word[1];
  while (in >> word) {
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    long long v = 0;
    auto units = [&](uint8_t& field) {
      if (value == "metric") field = 0;
      else if (value == "imperial") field = 1;
      else if (value == "us") field = 2;
      else if (parseNumber(value, 0, 3, v)) field = static_cast<uint8_t>(v);
      else return false;
      return true;
    };
    bool good = true;
    if (key == "decimal") {
      if (value == "comma") next.decimalSymbol = 0;
      else if (value == "point") next.decimalSymbol = 1;
      else good = false;
    } else if (key == "time") {
      if (value == "24") next.timeFormat = 0;
      else if (value == "12") next.timeFormat = 1;
      else good = false;
    } else if (key == "date") {
      good = parseNumber(value, 0, 255, v);
      if (good) next.dateFormat = static_cast<uint8_t>(v);
    } else if (key == "units") {
      uint8_t all = 0;
      good = units(all);
      if (good) {
        next.distance = next.area = next.volume = next.mass = all;
        next.temperature = next.pressure = next.force = next.unitSystem = all;
      }
    } else if (key == "distance") good = units(next.distance);
    else if (key == "area") good = units(next.area);
    else if (key == "volume") good = units(next.volume);
    else if (key == "mass") good = units(next.mass);
    else if (key == "temperature") good = units(next.temperature);
    else if (key == "pressure") good = units(next.pressure);
    else if (key == "force") good = units(next.force);
    else if (key == "system") good = units(next.unitSystem);
    else good = false;
    if (!good) {
      error = "language setting '" + word + "' not understood";
      return false;
    }
  }
  language = next;
  return true;
}

}  // namespace SimVt
