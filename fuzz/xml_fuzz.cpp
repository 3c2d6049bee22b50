// Fuzz target: the XML tag parser on a file's contents, with content and tag handlers that
// touch every byte they are given.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/src/text/xmlParse.h"
#include "fuzz/fuzzSupport.h"

namespace {

using fuzzsupport::expect;

const char* gFirst = nullptr;  // the buffer of the running pass
const char* gEnd = nullptr;
uint32_t gSum = 0;

// Every handler reads its content whole: a content outside the buffer shows up at once.
bool takeContent(const char* first, const char* last) {
  expect(first >= gFirst && first <= gEnd, "content starts outside the buffer");
  expect(last + 1 >= first && last < gEnd, "content ends outside the buffer");
  for (const char* p = first; p <= last; ++p) gSum += static_cast<uint8_t>(*p);
  return last < first || *first != '!';  // a content starting with '!' stops the parse
}

bool takeNumber(const char* first, const char* last) {
  if (!takeContent(first, last)) return false;
  uint16_t value = 0;
  xmlParseDecimal(first, static_cast<uint32_t>(last + 1 - first), value);
  return true;
}

bool onTag() { return true; }
bool onStopTag() { return false; }

const XmlContentHandler kContent[] = {
    {"<FILE><HEADER><VERSION>", takeNumber},
    {"<CONTENTS>", takeContent},
    {"<A>", takeContent},
    {"<B><C>", takeNumber},
    {"<ITEM_NUMBER>", takeContent},
};

const XmlTagHandler kTags[] = {
    {"<FILE><HEADER>", onTag, XML_TAG_ON_OPEN | XML_TAG_ON_CLOSE},
    {"<B>", onTag, XML_TAG_ON_CLOSE},
    {"<D>", onTag, XML_TAG_ON_OPEN},
    {"<STOP>", onStopTag, XML_TAG_ON_CLOSE},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::setUp();
  xmlParseSetContentHandlers(kContent, sizeof kContent / sizeof kContent[0]);
  xmlParseSetTagHandlers(kTags, sizeof kTags / sizeof kTags[0]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file in a buffer of exactly its length, so that any read beyond it is caught.
  const std::vector<char> file(data, data + size);
  gFirst = file.data();
  gEnd = file.data() + file.size();
  xmlParseReset();
  xmlParseBuffer(file.empty() ? "" : file.data(), static_cast<uint32_t>(file.size()));
  // A parse that has given its result stays where it stopped: a further call must stay safe.
  xmlParseBuffer(file.empty() ? "" : file.data(), static_cast<uint32_t>(file.size()));

  // The path matcher and the number reader on the raw text.
  const std::string text(file.begin(), file.end());
  const size_t split = text.find('\0');
  if (split != std::string::npos) xmlPathMatch(text.c_str(), text.c_str() + split + 1);
  uint16_t value = 0;
  xmlParseDecimal(file.data(), static_cast<uint32_t>(file.size()), value);
  return 0;
}
