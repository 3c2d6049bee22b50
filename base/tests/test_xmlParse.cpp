// Tests of the XML tag parser.
#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "base/src/text/xmlParse.h"

namespace {

std::vector<std::string> gCalls;

bool recordB(const char* first, const char* last) {
  gCalls.push_back("B:" + std::string(first, static_cast<size_t>(last - first + 1)));
  return true;
}
bool recordC(const char* first, const char* last) {
  gCalls.push_back("C:" + std::string(first, static_cast<size_t>(last - first + 1)));
  return true;
}
bool refuse(const char*, const char*) { return false; }
bool openB() {
  gCalls.push_back("open B");
  return true;
}
bool closeA() {
  gCalls.push_back("close A");
  return true;
}
bool closeAAgain() {
  gCalls.push_back("close A again");
  return true;
}

uint16_t parse(const std::string& text, const XmlContentHandler* content, uint16_t contentCount,
               const XmlTagHandler* tags = nullptr, uint16_t tagCount = 0) {
  gCalls.clear();
  xmlParseSetContentHandlers(content, contentCount);
  xmlParseSetTagHandlers(tags, tagCount);
  xmlParseReset();
  return xmlParseBuffer(text.data(), static_cast<uint32_t>(text.size()));
}

const XmlContentHandler kAB[] = {{"<A><B>", recordB}};
const XmlContentHandler kB[] = {{"<B>", recordB}};

}  // namespace

TEST_SUITE("base") {
  TEST_CASE("xml documents deliver their contents or give their error code") {
    struct Case {
      const char* text;
      const XmlContentHandler* handlers;
      uint16_t count;
      uint16_t code;
      std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"no tags here", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<?xml version='1.0'?><A><B>x</B></A>", kAB, 1, XML_PARSE_OK, {"B:x"}},
        {"<?xml version='1.0'?><A><B>x</B></A>", nullptr, 0, XML_PARSE_OK, {}},
        {"<A><B></B></A>", kAB, 1, XML_PARSE_OK, {"B:"}},
        {"<A><B> x\n y </B><B>2</B></A>", kAB, 1, XML_PARSE_OK, {"B: x\n y ", "B:2"}},
        {"<A><B>x<C/></B></A>", kB, 1, XML_PARSE_TAG_IN_CONTENT, {}},
        {"<A><B>x</C></A>", kB, 1, XML_PARSE_BAD_CLOSE_NAME, {}},
        {"<A><B>x</C></A>", nullptr, 0, XML_PARSE_CLOSE_MISMATCH, {}},
        {"<A><B/></A>", kAB, 1, XML_PARSE_OK, {}},
        {"<A><B k=\"1\"/></A>", kAB, 1, XML_PARSE_OK, {}},
        {"<A><B k=\"1\">x</B></A>", kAB, 1, XML_PARSE_OK, {"B:x"}},
        {"<A><B skip=\"3\">a<b</B></A>", kAB, 1, XML_PARSE_OK, {"B:a<b"}},
        {"<A><B>a<b</B></A>", kAB, 1, XML_PARSE_TAG_IN_CONTENT, {}},
        {"<A></A>x", kAB, 1, XML_PARSE_OK, {}},
        {"<A><X><B>deep</B></X></A>", kB, 1, XML_PARSE_OK, {"B:deep"}},
        {"<A><X><B>deep</B></X></A>", kAB, 1, XML_PARSE_OK, {}},
        {"</A>", nullptr, 0, XML_PARSE_CLOSE_NONE_OPEN, {}},
        // Buffers that end too early, at every kind of place.
        {"<?xml", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B k=", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B>xyz", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B>x</", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B>x</B", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B>x</B>", kAB, 1, XML_PARSE_END_OF_BUFFER, {"B:x"}},
        // Skip counts that run past the end or would move backwards are refused.
        {"<A><B skip=\"60000\">x</B></A>", kAB, 1, XML_PARSE_BAD_SKIP, {}},
        {"<A><B skip=\"32768\">x</B></A>", kAB, 1, XML_PARSE_BAD_SKIP, {}},
        {"<A><B skip=\"99999999999999999999\">x</B></A>", kAB, 1, XML_PARSE_BAD_SKIP, {}},
        {"<A><B skip=\"30000\">x</B></A>", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
        {"<A><B skip=\"", kAB, 1, XML_PARSE_END_OF_BUFFER, {}},
    };
    for (const Case& c : cases) {
      CAPTURE(c.text);
      CHECK(parse(c.text, c.handlers, c.count) == c.code);
      CHECK(gCalls == c.calls);
    }
  }

  TEST_CASE("xml tags and paths that do not fit are refused") {
    const std::string longName(300, 'N');
    CHECK(parse("<A><" + longName + ">x</" + longName + "></A>", kB, 1) == XML_PARSE_TOO_LONG);
    CHECK(parse("<A><B " + std::string(300, 'k') + ">x</B></A>", kB, 1) == XML_PARSE_TOO_LONG);

    // A tag that fits on its own but makes the path too long.
    std::string deep;
    const std::string element(40, 'E');
    for (int i = 0; i < 6; ++i) deep += "<" + element + ">";
    CHECK(parse(deep, kB, 1) == XML_PARSE_TOO_LONG);

    // The longest element whose closing tag still fits works, as content and as parent.
    const std::string name196(196, 'L');
    CHECK(parse("<" + name196 + ">x</" + name196 + ">", kB, 1) == XML_PARSE_OK);
    CHECK(parse("<" + name196 + "><B>x</B></" + name196 + ">", nullptr, 0) == XML_PARSE_TOO_LONG);
    CHECK(parse("<" + name196 + "></" + name196 + ">", nullptr, 0) == XML_PARSE_OK);
    const std::string name197(197, 'L');
    CHECK(parse("<" + name197 + ">x</" + name197 + ">", kB, 1) == XML_PARSE_TOO_LONG);
    CHECK(parse("<" + name197 + "></" + name197 + ">", nullptr, 0) == XML_PARSE_TOO_LONG);
  }

  TEST_CASE("xml tag handlers run on open and on close") {
    const XmlTagHandler openHandlers[] = {{"<A><B>", openB, XML_TAG_ON_OPEN}};
    // An open handler makes B an ordinary element: its content handler is not called.
    CHECK(parse("<A><B>x</B></A>", kAB, 1, openHandlers, 1) == XML_PARSE_OK);
    CHECK(gCalls == std::vector<std::string>{"open B"});

    const XmlTagHandler closeHandlers[] = {{"<A>", closeA, XML_TAG_ON_CLOSE}};
    CHECK(parse("<A><B>x</B></A>", kAB, 1, closeHandlers, 1) == XML_PARSE_OK);
    CHECK(gCalls == std::vector<std::string>{"B:x", "close A"});

    // Two close handlers of one element are each called once.
    const XmlTagHandler twoClose[] = {{"<A>", closeA, XML_TAG_ON_CLOSE}, {"<X><A>", closeAAgain, XML_TAG_ON_CLOSE}};
    CHECK(parse("<X><A></A><A></A></X>", nullptr, 0, twoClose, 2) == XML_PARSE_OK);
    CHECK(gCalls == std::vector<std::string>{"close A", "close A again", "close A", "close A again"});
  }

  TEST_CASE("a handler that refuses stops the parse") {
    const XmlContentHandler refusing[] = {{"<C>", recordC}, {"<B>", refuse}};
    CHECK(parse("<A><C>1</C><B>x</B><C>2</C></A>", refusing, 2) == XML_PARSE_HANDLER_STOP);
    CHECK(gCalls == std::vector<std::string>{"C:1"});
    CHECK(parse("<A><C>1</C></A>", nullptr, 0) == XML_PARSE_OK);
    xmlParseReset();
    CHECK(xmlParseBuffer(nullptr, 0) == XML_PARSE_NO_BUFFER);
  }

  TEST_CASE("xml paths match at element boundaries from the end") {
    CHECK(xmlPathMatch("<FILE><HEADER><VERSION>", "<VERSION>"));
    CHECK(xmlPathMatch("<FILE><HEADER><VERSION>", "<HEADER><VERSION>"));
    CHECK(xmlPathMatch("<FILE><HEADER><VERSION>", "<FILE><HEADER><VERSION>"));
    CHECK_FALSE(xmlPathMatch("<FILE><HEADER><VERSION>", "<ION>"));
    CHECK_FALSE(xmlPathMatch("<FILE><HEADER>", "<FILE><HEADER><VERSION>"));
    CHECK_FALSE(xmlPathMatch("", "<A>"));
    CHECK_FALSE(xmlPathMatch("<A>", ""));
  }
}
