// Reads the icon set's text description: colour names, size rows, transparency sections, glyphs and icons.
//
// Lines (a '#' starts a comment):
//   colour NAME INDEX
//   size W0xH0 W1xH1 W2xH2 W3xH3 W4xH4 : IDS       sizes of variants 0 to 4 of the icons listed
//   transparent COLOUR : IDS                       transparent icons and the colour drawn transparent
//   opaque COLOUR : IDS                            the transparency colour kept by opaque icons (else 0)
//   glyph NAME ... end                             drawing steps used by icons and other glyphs
//   icon ID NAME : GLYPH[:COLOUR] ...              an icon made of glyphs, or
//   icon ID NAME ... end                           an icon with steps of its own
// IDS are numbers and ranges (202-208). A glyph's step whose colour is '@' takes the colour given
// with its use (use NAME:COLOUR, or GLYPH:COLOUR on an icon line).
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "protocol/ISO11783/UtWidget/src/icons/generator/iconModel.h"

namespace icongen {

namespace {

constexpr int kParameterColour = -1;

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

class TReader {
public:
  TReader(const std::string& path, TDescription& out) : m_path(path), m_out(out) {}

  bool run(std::string& error) {
    std::ifstream in(m_path);
    if (!in) return fail(error, 0, "cannot read the description");
    m_out.file = m_path;
    std::string raw;
    int number = 0;
    // Glyph and icon blocks collect steps until their end line.
    std::vector<TRawStep>* block = nullptr;
    std::string blockName;
    int blockLine = 0;
    TIcon blockIcon;
    bool blockIsIcon = false;
    while (std::getline(in, raw)) {
      ++number;
      const size_t hash = raw.find('#');
      const std::vector<std::string> w = words(hash == std::string::npos ? raw : raw.substr(0, hash));
      if (w.empty()) continue;
      if (block != nullptr) {
        if (w[0] == "end" && w.size() == 1) {
          if (blockIsIcon) {
            if (!finishIcon(blockIcon, m_blockSteps, error)) return false;
          } else {
            m_rawGlyphs[blockName] = m_blockSteps;
          }
          block = nullptr;
          continue;
        }
        m_blockSteps.push_back(TRawStep{w, number});
        continue;
      }
      if (w[0] == "colour") {
        if (!colourLine(w, number, error)) return false;
      } else if (w[0] == "size" || w[0] == "transparent" || w[0] == "opaque") {
        m_sections.push_back(TSection{w, number});
      } else if (w[0] == "glyph") {
        if (w.size() != 2) return fail(error, number, "glyph needs one name");
        if (m_rawGlyphs.count(w[1]) != 0) return fail(error, number, "glyph '" + w[1] + "' is defined twice");
        blockName = w[1];
        blockLine = number;
        blockIsIcon = false;
        m_blockSteps.clear();
        block = &m_blockSteps;
      } else if (w[0] == "icon") {
        TIcon icon;
        if (w.size() < 3) return fail(error, number, "icon needs an id and a name");
        char* end = nullptr;
        const unsigned long id = std::strtoul(w[1].c_str(), &end, 10);
        if (*end != '\0' || w[1].empty() || id > 0xFFFF) return fail(error, number, "bad icon id '" + w[1] + "'");
        icon.id = static_cast<uint32_t>(id);
        icon.name = w[2];
        icon.line = number;
        if (!validName(icon.name)) return fail(error, number, "icon name '" + icon.name + "' is not an identifier");
        if (w.size() == 3) {
          blockIcon = icon;
          blockIsIcon = true;
          blockLine = number;
          m_blockSteps.clear();
          block = &m_blockSteps;
        } else {
          if (w[3] != ":" || w.size() < 5) return fail(error, number, "icon ID NAME : GLYPH ...");
          std::vector<TRawStep> steps;
          for (size_t i = 4; i < w.size(); ++i) steps.push_back(TRawStep{{"use", w[i]}, number});
          if (!finishIcon(icon, steps, error)) return false;
        }
      } else {
        return fail(error, number, "unknown line '" + w[0] + "'");
      }
    }
    if (block != nullptr) return fail(error, blockLine, "block without end");
    return applySections(error);
  }

private:
  struct TRawStep {
    std::vector<std::string> words;
    int line;
  };
  struct TSection {
    std::vector<std::string> words;
    int line;
  };

  bool fail(std::string& error, int line, const std::string& what) {
    error = m_path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what;
    return false;
  }

  static bool validName(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) != 0)) return false;
    for (char c : name)
      if (!(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_')) return false;
    return true;
  }

  bool colourLine(const std::vector<std::string>& w, int line, std::string& error) {
    if (w.size() != 3) return fail(error, line, "colour NAME INDEX");
    int index = 0;
    if (!number(w[2], index) || index < 0 || index > 255) return fail(error, line, "a colour index is 0 to 255");
    if (m_out.colours.count(w[1]) != 0) return fail(error, line, "colour '" + w[1] + "' is named twice");
    m_out.colours[w[1]] = static_cast<uint8_t>(index);
    return true;
  }

  static bool number(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') return false;
    out = static_cast<int>(v);
    return true;
  }

  static bool real(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
  }

  // A colour by name or index; '@' (kParameterColour) only where allowed.
  bool colour(const std::string& text, int line, bool parameterAllowed, int& out, std::string& error) {
    if (text == "@") {
      if (!parameterAllowed) return fail(error, line, "'@' is the colour of a glyph's use, not of an icon");
      out = kParameterColour;
      return true;
    }
    const auto named = m_out.colours.find(text);
    if (named != m_out.colours.end()) {
      out = named->second;
      return true;
    }
    if (!number(text, out) || out < 0 || out > 255) return fail(error, line, "unknown colour '" + text + "'");
    return true;
  }

  // Expands one step (and glyph uses, recursively) into out, with parameter colour param.
  bool expand(const TRawStep& raw, int param, bool inGlyph, int depth, std::vector<TStep>& out, std::string& error) {
    const std::vector<std::string>& w = raw.words;
    if (depth > 16) return fail(error, raw.line, "glyphs use each other in a loop");
    if (w[0] == "use") {
      if (w.size() != 2) return fail(error, raw.line, "use GLYPH[:COLOUR]");
      std::string name = w[1];
      int colourValue = param;
      const size_t colon = name.find(':');
      if (colon != std::string::npos) {
        if (!colour(name.substr(colon + 1), raw.line, inGlyph, colourValue, error)) return false;
        name = name.substr(0, colon);
      }
      const auto glyph = m_rawGlyphs.find(name);
      if (glyph == m_rawGlyphs.end()) return fail(error, raw.line, "unknown glyph '" + name + "'");
      for (const TRawStep& s : glyph->second)
        if (!expand(s, colourValue, true, depth + 1, out, error)) return false;
      return true;
    }
    static const std::map<std::string, std::pair<TStep::Kind, int>> kinds = {
        {"fill", {TStep::kFill, 0}},   {"rect", {TStep::kRect, 4}},     {"rrect", {TStep::kRoundRect, 5}},
        {"frame", {TStep::kFrame, 5}}, {"circle", {TStep::kCircle, 3}}, {"ring", {TStep::kRing, 4}},
        {"arc", {TStep::kArc, 6}},     {"line", {TStep::kLine, 5}},     {"path", {TStep::kPath, -1}},
        {"poly", {TStep::kPolygon, -1}}, {"text", {TStep::kText, 3}}};
    const auto kind = kinds.find(w[0]);
    if (kind == kinds.end()) return fail(error, raw.line, "unknown step '" + w[0] + "'");
    if (w.size() < 2) return fail(error, raw.line, w[0] + " needs a colour");
    TStep step;
    step.kind = kind->second.first;
    step.line = raw.line;
    int c = 0;
    if (!colour(w[1], raw.line, inGlyph, c, error)) return false;
    if (c == kParameterColour) {
      if (param == kParameterColour) return fail(error, raw.line, "the glyph's '@' colour was not given");
      c = param;
    }
    step.colour = static_cast<uint8_t>(c);
    size_t last = w.size();
    if (step.kind == TStep::kText) {
      if (w.size() != 6) return fail(error, raw.line, "text COLOUR CX CY HEIGHT WORD");
      step.text = w[5];
      for (char& ch : step.text)
        if (ch == '_') ch = ' ';
      last = 5;
    }
    for (size_t i = 2; i < last; ++i) {
      double v = 0;
      if (!real(w[i], v)) return fail(error, raw.line, "'" + w[i] + "' is not a number");
      step.values.push_back(v);
    }
    const int expected = kind->second.second;
    const size_t n = step.values.size();
    if (expected >= 0 && n != static_cast<size_t>(expected))
      return fail(error, raw.line, w[0] + " takes " + std::to_string(expected) + " numbers");
    if (step.kind == TStep::kPath && (n < 5 || n % 2 != 1))
      return fail(error, raw.line, "path COLOUR WIDTH X Y X Y ...: two points at least");
    if (step.kind == TStep::kPolygon && (n < 6 || n % 2 != 0))
      return fail(error, raw.line, "poly COLOUR X Y X Y X Y ...: three points at least");
    out.push_back(step);
    return true;
  }

  bool finishIcon(TIcon icon, const std::vector<TRawStep>& steps, std::string& error) {
    if (m_out.icons.count(icon.id) != 0)
      return fail(error, icon.line, "icon " + std::to_string(icon.id) + " is described twice");
    for (const auto& other : m_out.icons)
      if (other.second.name == icon.name) return fail(error, icon.line, "icon name '" + icon.name + "' is taken");
    for (const TRawStep& s : steps)
      if (!expand(s, kParameterColour, false, 0, icon.steps, error)) return false;
    if (icon.steps.empty()) return fail(error, icon.line, "icon " + std::to_string(icon.id) + " draws nothing");
    m_out.icons[icon.id] = icon;
    return true;
  }

  // Id lists: numbers and ranges, one or more per word.
  bool ids(const std::vector<std::string>& w, size_t from, int line, std::vector<uint32_t>& out, std::string& error) {
    for (size_t i = from; i < w.size(); ++i) {
      std::string item = w[i];
      if (!item.empty() && item.back() == ',') item.pop_back();
      const size_t dash = item.find('-');
      int a = 0, b = 0;
      const bool ok = dash == std::string::npos ? number(item, a) && (b = a, true)
                                                : number(item.substr(0, dash), a) && number(item.substr(dash + 1), b);
      if (!ok || a < 0 || b < a || b > 0xFFFF) return fail(error, line, "bad id or range '" + w[i] + "'");
      for (int id = a; id <= b; ++id) out.push_back(static_cast<uint32_t>(id));
    }
    return true;
  }

  bool sizeOf(const std::string& text, int line, TSize& out, std::string& error) {
    const size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !number(text.substr(0, x), w) || !number(text.substr(x + 1), h) || w <= 0 ||
        h <= 0 || w > 0xFFFF || h > 0xFFFF)
      return fail(error, line, "bad size '" + text + "'");
    out.width = static_cast<uint16_t>(w);
    out.height = static_cast<uint16_t>(h);
    return true;
  }

  TIcon* iconFor(uint32_t id, int line, std::string& error) {
    const auto it = m_out.icons.find(id);
    if (it == m_out.icons.end()) {
      fail(error, line, "id " + std::to_string(id) + " has no icon");
      return nullptr;
    }
    return &it->second;
  }

  bool applySections(std::string& error) {
    for (const TSection& s : m_sections) {
      const std::vector<std::string>& w = s.words;
      size_t colon = 0;
      while (colon < w.size() && w[colon] != ":") ++colon;
      if (colon == w.size()) return fail(error, s.line, w[0] + " ... : IDS");
      std::vector<uint32_t> list;
      if (!ids(w, colon + 1, s.line, list, error)) return false;
      if (w[0] == "size") {
        if (colon != 1 + kVariants) return fail(error, s.line, "size takes five sizes before the colon");
        TSizeRow row;
        for (int v = 0; v < kVariants; ++v)
          if (!sizeOf(w[1 + v], s.line, row.variant[v], error)) return false;
        for (uint32_t id : list) {
          TIcon* icon = iconFor(id, s.line, error);
          if (icon == nullptr) return false;
          if (icon->hasSize) return fail(error, s.line, "id " + std::to_string(id) + " has two sizes");
          icon->hasSize = true;
          icon->sizes = row;
        }
      } else {
        if (colon != 2) return fail(error, s.line, w[0] + " COLOUR : IDS");
        int c = 0;
        if (!colour(w[1], s.line, false, c, error)) return false;
        for (uint32_t id : list) {
          TIcon* icon = iconFor(id, s.line, error);
          if (icon == nullptr) return false;
          if (icon->hasTransparency)
            return fail(error, s.line, "id " + std::to_string(id) + " is in two transparency sections");
          icon->hasTransparency = true;
          icon->transparent = w[0] == "transparent";
          icon->transparencyColour = static_cast<uint32_t>(c);
        }
      }
    }
    return true;
  }

  std::string m_path;
  TDescription& m_out;
  std::map<std::string, std::vector<TRawStep>> m_rawGlyphs;
  std::vector<TRawStep> m_blockSteps;
  std::vector<TSection> m_sections;
};

}  // namespace

bool readDescription(const std::string& path, TDescription& out, std::string& error) {
  TReader reader(path, out);
  return reader.run(error);
}

}  // namespace icongen
