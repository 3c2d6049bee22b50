// Event-driven reader of the system's simple XML files: walks a buffer once, keeps the path of
// the open elements ("<FILE><HEADER><VERSION>") and calls the handlers whose paths match.
#pragma once

#include <cstdint>

// Called with the raw content of a matching element: first and last character inside the
// caller's buffer, last == first - 1 for an empty content. Return false to stop the parse.
struct XmlContentHandler {
  const char* path;
  bool (*handler)(const char* first, const char* last);
};

enum : uint16_t {
  XML_TAG_ON_OPEN = 0x0001,   // call when the element has opened
  XML_TAG_ON_CLOSE = 0x0002,  // call when it has closed (it has then left the path)
};

struct XmlTagHandler {
  const char* path;
  bool (*handler)();
  uint16_t flags;
};

// Result codes of xmlParseBuffer.
enum : uint16_t {
  XML_PARSE_OK = 0,                 // the outermost element has closed
  XML_PARSE_BAD_CLOSE_NAME = 3,     // a content element's closing tag does not repeat its name
  XML_PARSE_TAG_IN_CONTENT = 4,     // a content element holds another tag
  XML_PARSE_NO_BUFFER = 7,
  XML_PARSE_END_OF_BUFFER = 8,      // the buffer ended before the outermost element closed
  XML_PARSE_CLOSE_NONE_OPEN = 11,   // a closing tag while no element is open
  XML_PARSE_OUTER_CLOSED = 12,      // internal: the outermost element has left the path
  XML_PARSE_CLOSE_MISMATCH = 13,    // a closing tag that is not the innermost open element's
  XML_PARSE_BAD_PATH = 14,          // the tag path holds no element
  XML_PARSE_ELEMENT_CLOSED = 15,    // internal: an element closed, others are still open
  XML_PARSE_BAD_STATE = 16,
  XML_PARSE_HANDLER_STOP = 17,      // a handler returned false
  XML_PARSE_TOO_LONG = 18,          // a tag, its attribute text or the tag path exceeds 199 characters
  XML_PARSE_BAD_SKIP = 19,          // a "skip" count that is not a number from 0 to 32767
};

// Longest tag, attribute text and tag path, in characters.
constexpr uint16_t XML_PARSE_MAX_TEXT = 199;

void xmlParseReset();
// The tables must outlive the parses; a null table with count 0 installs none.
bool xmlParseSetContentHandlers(const XmlContentHandler* table, uint16_t count);
bool xmlParseSetTagHandlers(const XmlTagHandler* table, uint16_t count);
// Parses from the current state up to the end of the outermost element.
uint16_t xmlParseBuffer(const char* buffer, uint32_t length);

// True when the paths are equal or one is a trailing part of the other that starts at an
// element boundary: "<VERSION>" matches "<FILE><HEADER><VERSION>", "<ION>" does not.
bool xmlPathMatch(const char* path, const char* handlerPath);
// The leading decimal digits of text (at most length characters); false when the number does
// not fit into 16 bits.
bool xmlParseDecimal(const char* text, uint32_t length, uint16_t& value);
