// A private temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempFolder {
public:
  TempFolder() {
    char pattern[] = "/tmp/base2-test.XXXXXX";
    const char* made = mkdtemp(pattern);
    mPath = made != nullptr ? made : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!mPath.empty()) {
      std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, ignored);
      std::filesystem::remove_all(mPath, ignored);
    }
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return mPath; }
  std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool pathExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}
