// The VT's non-volatile memory: stored pool versions per working-set NAME in a folder that outlives the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SimVt {

using TVersionLabel = std::string;  // exactly 7 bytes as the message carries them

class TVersionStore {
public:
  // An empty folder keeps nothing (every store fails).
  explicit TVersionStore(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  // Labels stored for the NAME, in order of their file names.
  std::vector<TVersionLabel> labels(uint64_t name) const;
  bool exists(uint64_t name, const TVersionLabel& label) const;
  // Writes the records (through a temporary file and a rename); false with the reason on failure.
  bool store(uint64_t name, const TVersionLabel& label, const std::vector<uint8_t>& records, std::string& error);
  bool load(uint64_t name, const TVersionLabel& label, std::vector<uint8_t>& records, std::string& error) const;
  bool remove(uint64_t name, const TVersionLabel& label);

  // The file of a label: the NAME and the label in hexadecimal, so that no label byte reaches a path.
  std::string pathOf(uint64_t name, const TVersionLabel& label) const;

private:
  std::string nameFolder(uint64_t name) const;
  std::string folder_;
};

}  // namespace SimVt
