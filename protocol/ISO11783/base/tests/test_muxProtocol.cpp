// Multiplexer command layouts byte for byte, round trips and the length checks of the decoders.
#include <doctest/doctest.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/ISO11783/base/src/muxproto/muxProtocol.h"

using namespace Isobus::Mux;
using Bytes = std::vector<uint8_t>;

namespace {
template <typename T>
Bytes bytesOf(const T& m) {
  libbase::TData out;
  encode(m, out);
  return out.bytes();
}
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes str(const std::string& s, bool zero) {
  Bytes b(s.begin(), s.end());
  if (zero) b.push_back(0);
  return b;
}
}  // namespace

TEST_SUITE("mux") {

TEST_CASE("command payloads are laid out byte for byte as the protocol's tables") {
  const TIsoName name(0x89ABCDEFu, 0x01234567u);
  const Bytes nameBytes = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};

  CHECK(bytesOf(RegisterCF{name, 0x80, false}) == concat({nameBytes, {0x80}}));
  CHECK(bytesOf(RegisterCF{name, 0x80, true}) == concat({nameBytes, {0x80, 1}}));
  CHECK(bytesOf(RegisterCFReply{0xFFFE}) == Bytes{0xFE, 0xFF});
  CHECK(bytesOf(AcceptPGN{0x1EF00}) == Bytes{0x00, 0xEF, 0x01, 0x00});

  Message m;
  m.pgn = 0xE700;
  m.sourceHandle = 3;
  m.destinationHandle = 0xFFFF;
  m.sourceAddress = 0x26;
  m.destinationAddress = 0xFF;
  m.priority = 7;
  m.status = 1;
  m.data = {0xAA, 0xBB, 0xCC};
  CHECK(bytesOf(m) == Bytes{0x00, 0xE7, 0x00, 0x00, 3, 0, 0, 0, 3, 0, 0xFF, 0xFF, 0x26, 0xFF, 7, 1, 0xAA, 0xBB, 0xCC});

  AdrTableInformation info;
  info.handle = 0x0102;
  info.address = 0x81;
  info.name = name;
  info.state = 3;
  info.ecuIdentification = "E*";
  info.productIdentification = "a*b*c*";
  CHECK(bytesOf(info) == concat({{0x02, 0x01, 0x81}, nameBytes, {3, 2, 0}, str("E*", false), {0, 0, 6, 0},
                                 str("a*b*c*", false)}));

  CHECK(bytesOf(SetEcuIdNumber{0x01020304u, "PN", ""}) == concat({{4, 3, 2, 1, 3, 0, 0, 0}, str("PN", true)}));
  CHECK(bytesOf(AddSoftwareId{"", "v2"}) == concat({{0, 0, 3, 0}, str("v2", true)}));
  CHECK(bytesOf(SetCertification{21, 5, 2, 0x7FF, 0xABCDEF, 0x1234}) ==
        Bytes{21, 5, 2, 0xFF, 0x07, 0xEF, 0xCD, 0xAB, 0x00, 0x34, 0x12});

  SetEcuId ecu;
  ecu.serialNumber = 7;
  ecu.partNumber = "P";
  ecu.manufacturer = "M";
  ecu.hasSerialText = true;
  ecu.serialText = "S1";
  CHECK(bytesOf(ecu) == concat({{7, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0}, str("P", true), str("M", true), {3, 0},
                                str("S1", true)}));
  CHECK(bytesOf(SetProductId{"C", "", "Mo"}) == concat({{2, 0, 0, 0, 3, 0}, str("C", true), str("Mo", true)}));
  CHECK(bytesOf(SetFunctionalities{{0xFF, 1, 2}}) == Bytes{0xFF, 1, 2});
  CHECK(bytesOf(SetScanMode{1, 2, 30}) == Bytes{1, 2, 30, 0});
  CHECK(bytesOf(AcceptManufacturer{0x123}) == Bytes{0x23, 0x01});
  CHECK(bytesOf(SetDiagnosticProtocol{0x42}) == Bytes{0x42});
}

TEST_CASE("every command decodes what its encoder wrote") {
  const TIsoName name(0xA0000000u, 0x00200001u);
  RegisterCF reg;
  REQUIRE(decode(bytesOf(RegisterCF{name, 0x81, true}).data(), 10, reg));
  CHECK(reg.name == name);
  CHECK(reg.preferredAddress == 0x81);
  CHECK(reg.sendOnly);
  const Bytes other = concat({bytesOf(RegisterCF{name, 0x81, false}), {2}});
  REQUIRE(decode(other.data(), other.size(), reg));
  CHECK_FALSE(reg.sendOnly);

  AdrTableInformation info;
  info.handle = 40;
  info.address = 0x90;
  info.name = name;
  info.state = 3;
  info.softwareIdentification = "v1*v2*";
  AdrTableInformation back;
  const Bytes infoBytes = bytesOf(info);
  REQUIRE(decode(infoBytes.data(), infoBytes.size(), back));
  CHECK(back.handle == 40);
  CHECK(back.name == name);
  CHECK(back.softwareIdentification == "v1*v2*");
  CHECK(back.ecuIdentification.empty());

  SetEcuId ecu;
  ecu.serialNumber = 12345;
  ecu.partNumber = "P";
  ecu.location = "L";
  ecu.hardwareId = "H";
  SetEcuId ecuBack;
  const Bytes ecuBytes = bytesOf(ecu);
  REQUIRE(decode(ecuBytes.data(), ecuBytes.size(), ecuBack));
  CHECK(ecuBack.serialNumber == 12345);
  CHECK_FALSE(ecuBack.hasSerialText);
  CHECK(ecuBack.location == "L");
  CHECK(ecuBack.hardwareId == "H");
  CHECK(serialText(12345) == "00012345");
  // A serial text that is present but empty stays present: its length field is 1, not 0.
  ecu.hasSerialText = true;
  ecu.serialText.clear();
  const Bytes emptySerial = bytesOf(ecu);
  CHECK(Bytes(emptySerial.end() - 3, emptySerial.end()) == Bytes{1, 0, 0});
  REQUIRE(decode(emptySerial.data(), emptySerial.size(), ecuBack));
  CHECK(ecuBack.hasSerialText);
  CHECK(ecuBack.serialText.empty());

  SetProductId product;
  const Bytes productBytes = bytesOf(SetProductId{"C", "", "Model"});
  REQUIRE(decode(productBytes.data(), productBytes.size(), product));
  CHECK(product.brand.empty());
  CHECK(product.model == "Model");

  Message message;
  const Bytes msgBytes = bytesOf(Message{});
  REQUIRE(decode(msgBytes.data(), msgBytes.size(), message));
  CHECK(message.length == 0);
  CHECK(message.data.empty());

  std::unique_ptr<ProprietarySocketPacket> packet(makePacket(SetScanMode{0, 2, 5}));
  CHECK(packet->command() == CmdSetScanMode);
  SetScanMode scan;
  REQUIRE(decode(*packet, scan));
  CHECK(scan.refresh == 2);
  CHECK(scan.periodSeconds == 5);
}

TEST_CASE("every length an encoder writes counts the bytes it appends") {
  // A text past what a 16-bit length counts is cut at its last field end, and what follows it
  // still decodes.
  AdrTableInformation info;
  info.handle = 41;
  info.state = 3;
  std::string huge;
  while (huge.size() < 70000) huge += "part-7*";
  info.ecuIdentification = huge;
  info.productIdentification = "code*brand*model*";
  const Bytes bytes = bytesOf(info);
  AdrTableInformation back;
  REQUIRE(decode(bytes.data(), bytes.size(), back));
  CHECK(back.ecuIdentification.size() <= 0xFFFF);
  CHECK(back.ecuIdentification.size() > 0xFFFF - 7);
  CHECK(back.ecuIdentification.back() == '*');
  CHECK(huge.compare(0, back.ecuIdentification.size(), back.ecuIdentification) == 0);
  CHECK(back.productIdentification == "code*brand*model*");
  CHECK(bytes.size() == 12 + 2 + back.ecuIdentification.size() + 2 + 2 + 17);

  // A header without data says so.
  MessageHeader h;
  h.pgn = 0xEF00;
  h.length = 5;
  libbase::TData out;
  encode(h, nullptr, out);
  MessageHeader decoded;
  REQUIRE(decode(out.data(), out.size(), decoded));
  CHECK(decoded.length == 0);
}

TEST_CASE("short payloads and lengths past the payload are refused") {
  struct Case {
    const char* what;
    Bytes payload;
    bool (*check)(const Bytes&);
  };
  const Case cases[] = {
      {"1000 of 8 bytes", Bytes(8, 0), [](const Bytes& b) { RegisterCF m; return decode(b.data(), b.size(), m); }},
      {"1002 of 3 bytes", Bytes(3, 0), [](const Bytes& b) { AcceptPGN m; return decode(b.data(), b.size(), m); }},
      {"1003 of 15 bytes", Bytes(15, 0), [](const Bytes& b) { MessageHeader m; return decode(b.data(), b.size(), m); }},
      {"1003 with length 8 in 20 bytes", Bytes{0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4},
       [](const Bytes& b) { Message m; return decode(b.data(), b.size(), m); }},
      {"1003 with a length of 4 GiB", Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
       [](const Bytes& b) { MessageHeader m; return decode(b.data(), b.size(), m); }},
      {"1004 with a text past the end", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 'a'},
       [](const Bytes& b) { AdrTableInformation m; return decode(b.data(), b.size(), m); }},
      {"1005 with texts past the end", Bytes{0, 0, 0, 0, 2, 0, 1, 0, 'a', 0},
       [](const Bytes& b) { SetEcuIdNumber m; return decode(b.data(), b.size(), m); }},
      {"1006 of 3 bytes", Bytes(3, 0), [](const Bytes& b) { AddSoftwareId m; return decode(b.data(), b.size(), m); }},
      {"1006 with a text of 0xFFFF bytes", Bytes{0xFF, 0xFF, 0, 0, 'x'},
       [](const Bytes& b) { AddSoftwareId m; return decode(b.data(), b.size(), m); }},
      {"1007 of 10 bytes", Bytes(10, 0), [](const Bytes& b) { SetCertification m; return decode(b.data(), b.size(), m); }},
      {"1008 of 13 bytes", Bytes(13, 0), [](const Bytes& b) { SetEcuId m; return decode(b.data(), b.size(), m); }},
      {"1008 with a sixth text past the end", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 'a'},
       [](const Bytes& b) { SetEcuId m; return decode(b.data(), b.size(), m); }},
      {"1009 with texts past the end", Bytes{1, 0, 1, 0, 1, 0, 'a', 'b'},
       [](const Bytes& b) { SetProductId m; return decode(b.data(), b.size(), m); }},
      {"1011 of 3 bytes", Bytes(3, 0), [](const Bytes& b) { SetScanMode m; return decode(b.data(), b.size(), m); }},
      {"1012 of 1 byte", Bytes(1, 0), [](const Bytes& b) { AcceptManufacturer m; return decode(b.data(), b.size(), m); }},
      {"1013 empty", Bytes(), [](const Bytes& b) { SetDiagnosticProtocol m; return decode(b.data(), b.size(), m); }},
  };
  for (const Case& c : cases) {
    CAPTURE(c.what);
    CHECK_FALSE(c.check(c.payload));
  }
  // A 1008 whose optional length says 0 has no serial text; texts stop at their terminator.
  SetEcuId ecu;
  const Bytes zeroSerial{9, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 0, 'b', 0, 0};
  REQUIRE(decode(zeroSerial.data(), zeroSerial.size(), ecu));
  CHECK_FALSE(ecu.hasSerialText);
  CHECK(ecu.partNumber == "a");
}

}  // TEST_SUITE
