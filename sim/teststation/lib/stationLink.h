// The test station's end of kestrun's serial console: a pseudo-terminal whose slave side is
// linked into the fake device tree, and the serial command protocol's frames and status answers
// as the station sends and reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace teststation {

using TBytes = std::vector<uint8_t>;

// The 16-bit sum of the bytes, the frame checksum.
uint16_t frameSum(const TBytes& bytes);
// A request frame: code (little-endian), length, data, checksum.
TBytes requestFrame(uint16_t code, const TBytes& data);

class TStationLink {
public:
  TStationLink() = default;
  TStationLink(const TStationLink&) = delete;
  TStationLink& operator=(const TStationLink&) = delete;
  ~TStationLink();

  // Opens a pseudo-terminal in raw mode and links its slave side at linkPath (a link made
  // under another name first and moved there, so the path appears whole).
  bool open(const std::string& linkPath, std::string* error);
  void close();

  bool send(const TBytes& bytes);
  // Exactly n bytes within the time-out; false (with what came) otherwise.
  bool read(size_t n, TBytes* out, int timeoutMs);
  // Discards input until nothing has come for quietMs; returns the bytes discarded.
  size_t drain(int quietMs);

private:
  int m_master = -1;
  int m_slave = -1;  // kept open so the line keeps its settings while kestrun reopens its side
  std::string m_link;
};

}  // namespace teststation
