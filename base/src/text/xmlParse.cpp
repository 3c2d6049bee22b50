// The XML tag parser: one process-wide state machine over a caller's buffer.
#include "base/src/text/xmlParse.h"

#include <cstring>

namespace {

constexpr size_t kTextSize = XML_PARSE_MAX_TEXT + 1;

struct ParserState {
  uint16_t state = 0;
  const char* buffer = nullptr;
  uint32_t length = 0;
  uint32_t pos = 0;
  char path[kTextSize] = {};
  int16_t pathLength = 0;
  char tag[kTextSize] = {};
  char attributes[kTextSize] = {};
  uint32_t tagStart = 0;
  uint32_t contentStart = 0;
  uint32_t contentEnd = 0;
  const XmlContentHandler* contentHandlers = nullptr;
  uint16_t contentCount = 0;
  const XmlTagHandler* tagHandlers = nullptr;
  uint16_t tagCount = 0;
};

ParserState g;

// Copies length characters into one of the fixed texts; false when they do not fit.
bool setText(char* dest, const char* src, size_t length) {
  if (length > XML_PARSE_MAX_TEXT) return false;
  std::memcpy(dest, src, length);
  dest[length] = '\0';
  return true;
}

// Appends a tag to the path; -1 when the path would exceed its limit.
int xmlTagPush(const char* tag) {
  const size_t tagLength = std::strlen(tag);
  if (static_cast<size_t>(g.pathLength) + tagLength > XML_PARSE_MAX_TEXT) return -1;
  std::memcpy(g.path + g.pathLength, tag, tagLength + 1);
  g.pathLength = static_cast<int16_t>(g.pathLength + tagLength);
  return static_cast<int>(tagLength);
}

// Removes the innermost element named by the closing tag "</NAME>".
uint16_t xmlTagPop(const char* closingTag) {
  if (g.pathLength <= 0) return XML_PARSE_CLOSE_NONE_OPEN;
  const char* last = std::strrchr(g.path, '<');
  if (last == nullptr) return XML_PARSE_BAD_PATH;
  if (std::strlen(closingTag) < 2 || std::strcmp(closingTag + 2, last + 1) != 0)
    return XML_PARSE_CLOSE_MISMATCH;
  g.pathLength = static_cast<int16_t>(last - g.path);
  g.path[g.pathLength] = '\0';
  if (g.pathLength == 0) return XML_PARSE_OUTER_CLOSED;
  const char* parent = std::strrchr(g.path, '<');
  if (parent == nullptr) return XML_PARSE_BAD_PATH;
  std::strcpy(g.tag, parent);  // a part of the path, so it fits
  return XML_PARSE_ELEMENT_CLOSED;
}

// Moves the position on by a "skip" count of the last tag's attribute text.
uint16_t xmlApplySkipAttribute() {
  if (std::strncmp(g.attributes, "skip", 4) != 0) return XML_PARSE_OK;
  const char* eq = std::strchr(g.attributes, '=');
  if (eq == nullptr || eq[1] != '"') return XML_PARSE_OK;
  const char* digits = eq + 2;
  const char* quote = std::strchr(digits, '"');
  const uint32_t span = quote != nullptr ? static_cast<uint32_t>(quote - digits)
                                         : static_cast<uint32_t>(std::strlen(digits));
  uint16_t skip = 0;
  // A count that would move the position backwards (or wrap) is refused, not obeyed.
  if (!xmlParseDecimal(digits, span, skip) || skip > 32767) return XML_PARSE_BAD_SKIP;
  const uint32_t remaining = g.length - g.pos;
  g.pos += skip < remaining ? skip : remaining;
  return XML_PARSE_OK;
}

bool anyContentHandlerMatches() {
  for (uint16_t i = 0; i < g.contentCount; ++i)
    if (xmlPathMatch(g.path, g.contentHandlers[i].path)) return true;
  return false;
}

// Reads one tag at the position (state 2).
uint16_t readTag() {
  while (g.pos < g.length && g.buffer[g.pos] != '<') ++g.pos;
  if (g.pos >= g.length) return XML_PARSE_END_OF_BUFFER;
  g.tagStart = g.pos;
  uint32_t p = g.pos + 1;
  while (p < g.length && g.buffer[p] != '>' && g.buffer[p] != ' ') ++p;
  if (p >= g.length) return XML_PARSE_END_OF_BUFFER;

  const char* start = g.buffer + g.tagStart;
  bool hasAttributes = false;
  if (g.buffer[p] == '>') {
    if (g.buffer[p - 1] == '/') {  // <NAME/>: the element is ignored
      g.pos = p + 1;
      g.state = 3;
      return XML_PARSE_OK;
    }
    if (!setText(g.tag, start, p - g.tagStart + 1)) return XML_PARSE_TOO_LONG;
    g.attributes[0] = '\0';
    g.pos = p + 1;
  } else {
    uint32_t q = p;
    while (q < g.length && g.buffer[q] != '>') ++q;
    if (q >= g.length) return XML_PARSE_END_OF_BUFFER;
    if (g.buffer[q - 1] == '/') {
      g.pos = q + 1;
      g.state = 3;
      return XML_PARSE_OK;
    }
    const size_t nameLength = p - g.tagStart;
    if (nameLength + 1 > XML_PARSE_MAX_TEXT) return XML_PARSE_TOO_LONG;
    std::memcpy(g.tag, start, nameLength);
    g.tag[nameLength] = '>';
    g.tag[nameLength + 1] = '\0';
    if (!setText(g.attributes, g.buffer + p + 1, q - p - 1)) return XML_PARSE_TOO_LONG;
    g.pos = q + 1;
    hasAttributes = true;
  }

  if (g.tag[1] == '/') {
    g.state = 8;
  } else {
    if (xmlTagPush(g.tag) < 0) return XML_PARSE_TOO_LONG;
    g.contentStart = g.pos;
    g.state = 4;
  }
  if (!hasAttributes) return XML_PARSE_OK;
  return xmlApplySkipAttribute();
}

// End of a content element (state 7): checks the closing tag and hands the content over.
uint16_t closeContentElement() {
  if (g.pos >= g.length) return XML_PARSE_END_OF_BUFFER;
  if (g.buffer[g.pos] != '/') return XML_PARSE_TAG_IN_CONTENT;
  ++g.pos;
  const char* name = g.tag + 1;  // NAME> of the start tag <NAME>
  for (; *name != '\0'; ++name, ++g.pos) {
    if (g.pos >= g.length) return XML_PARSE_END_OF_BUFFER;
    if (g.buffer[g.pos] != *name) return XML_PARSE_BAD_CLOSE_NAME;
  }
  const size_t tagLength = std::strlen(g.tag);
  if (tagLength + 1 > XML_PARSE_MAX_TEXT) return XML_PARSE_TOO_LONG;
  std::memmove(g.tag + 2, g.tag + 1, tagLength);  // <NAME> -> </NAME>
  g.tag[1] = '/';

  const char* first = g.buffer + g.contentStart;
  const char* last = g.buffer + g.contentEnd;
  for (uint16_t i = 0; i < g.contentCount; ++i) {
    const XmlContentHandler& h = g.contentHandlers[i];
    if (xmlPathMatch(g.path, h.path) && h.handler != nullptr && !h.handler(first, last))
      return XML_PARSE_HANDLER_STOP;
  }
  const uint16_t popped = xmlTagPop(g.tag);
  if (popped == XML_PARSE_OUTER_CLOSED) {
    g.state = 9;
    return XML_PARSE_OK;
  }
  if (popped != XML_PARSE_ELEMENT_CLOSED) return popped;
  g.state = 2;
  return XML_PARSE_OK;
}

// Closing tag of an element that is not a content element (state 8). Every close handler that
// matches the element is called once, after the element has left the path.
uint16_t closeElement() {
  char closingPath[kTextSize];
  std::memcpy(closingPath, g.path, sizeof closingPath);
  const uint16_t popped = xmlTagPop(g.tag);
  if (popped != XML_PARSE_OUTER_CLOSED && popped != XML_PARSE_ELEMENT_CLOSED) return popped;
  g.state = popped == XML_PARSE_OUTER_CLOSED ? 9 : 2;
  for (uint16_t i = 0; i < g.tagCount; ++i) {
    const XmlTagHandler& h = g.tagHandlers[i];
    if ((h.flags & XML_TAG_ON_CLOSE) == 0 || !xmlPathMatch(closingPath, h.path)) continue;
    if (h.handler != nullptr && !h.handler()) return XML_PARSE_HANDLER_STOP;
  }
  return XML_PARSE_OK;
}

}  // namespace

void xmlParseReset() {
  g.state = 0;
  g.path[0] = '\0';
  g.pathLength = 0;
}

bool xmlParseSetContentHandlers(const XmlContentHandler* table, uint16_t count) {
  g.contentHandlers = table;
  g.contentCount = table != nullptr ? count : 0;
  return true;
}

bool xmlParseSetTagHandlers(const XmlTagHandler* table, uint16_t count) {
  g.tagHandlers = table;
  g.tagCount = table != nullptr ? count : 0;
  return true;
}

bool xmlPathMatch(const char* path, const char* handlerPath) {
  if (path == nullptr || handlerPath == nullptr) return false;
  size_t i = std::strlen(path);
  size_t j = std::strlen(handlerPath);
  if (i == 0 || j == 0) return false;
  --i;
  --j;
  while (i > 0 && j > 0 && path[i] == handlerPath[j]) {
    --i;
    --j;
  }
  return path[i] == handlerPath[j];
}

bool xmlParseDecimal(const char* text, uint32_t length, uint16_t& value) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    if (v > 0xFFFF) return false;
  }
  value = static_cast<uint16_t>(v);
  return true;
}

uint16_t xmlParseBuffer(const char* buffer, uint32_t length) {
  if (buffer == nullptr && g.state == 0) return XML_PARSE_NO_BUFFER;
  g.buffer = buffer;
  g.length = buffer != nullptr ? length : 0;
  for (;;) {
    uint16_t result = XML_PARSE_OK;
    switch (g.state) {
      case 0:
        g.path[0] = '\0';
        g.pathLength = 0;
        g.pos = 0;
        g.state = 1;
        break;
      case 1:
        while (g.pos < g.length && g.buffer[g.pos] != '<') ++g.pos;
        if (g.pos >= g.length) return XML_PARSE_END_OF_BUFFER;
        if (g.pos + 1 < g.length && g.buffer[g.pos + 1] == '?') {
          while (g.pos < g.length && g.buffer[g.pos] != '>') ++g.pos;
          if (g.pos >= g.length) return XML_PARSE_END_OF_BUFFER;
          ++g.pos;
        }
        g.state = 2;
        break;
      case 2:
        result = readTag();
        break;
      case 3:
        g.state = 2;
        break;
      case 4: {
        bool called = false;
        for (uint16_t i = 0; i < g.tagCount; ++i) {
          const XmlTagHandler& h = g.tagHandlers[i];
          if ((h.flags & XML_TAG_ON_OPEN) == 0 || !xmlPathMatch(g.path, h.path)) continue;
          called = true;
          if (h.handler != nullptr && !h.handler()) return XML_PARSE_HANDLER_STOP;
        }
        g.state = called ? 2 : 5;
        break;
      }
      case 5:
        g.state = anyContentHandlerMatches() ? 6 : 2;
        break;
      case 6: {
        uint32_t p = g.pos;
        while (p < g.length && g.buffer[p] != '<') ++p;
        if (p >= g.length) return XML_PARSE_END_OF_BUFFER;
        g.contentEnd = p - 1;  // contentStart - 1 for an empty content
        g.pos = p + 1;
        g.state = 7;
        break;
      }
      case 7:
        result = closeContentElement();
        if (result == XML_PARSE_OK && g.state == 9) return XML_PARSE_OK;
        break;
      case 8:
        result = closeElement();
        if (result == XML_PARSE_OK && g.state == 9) return XML_PARSE_OK;
        break;
      case 9:
        return XML_PARSE_OK;
      default:
        return XML_PARSE_BAD_STATE;
    }
    if (result != XML_PARSE_OK) return result;
  }
}
