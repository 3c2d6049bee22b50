// The test file server's engine: answers ISO 11783-13 client requests from a folder, with the
// faults that tests inject (error codes, truncated or lost responses, files shorter than their
// attributes, hostile entry and volume names). Bytes in, bytes out; no bus, no threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace SimFs {

struct TServerOptions {
  std::string root;          // the folder served
  bool multiVolume = false;  // each sub-folder of root is a volume; else root is the one unnamed volume
  uint8_t version = 4;
  uint8_t maxOpenFiles = 8;
  bool answerProperties = true;  // false: never answers Get File Server Properties
  bool traceOpens = false;       // print each Open File request's path on standard output
};

class FileServerCore {
public:
  // A fault applied to the next responses with the function code (0xFF: any code).
  struct TFault {
    enum Kind { error, truncate, drop } kind = error;
    uint8_t code = 0xFF;
    uint8_t errorCode = 0;     // error: the code sent instead of the real answer
    std::size_t length = 0;    // truncate: bytes kept
    int remaining = 1;
  };

  explicit FileServerCore(const TServerOptions& options);
  ~FileServerCore();
  FileServerCore(const FileServerCore&) = delete;
  FileServerCore& operator=(const FileServerCore&) = delete;

  // The File Server Status message (sent every 2000 ms by the node).
  std::vector<uint8_t> statusMessage() const;
  // Answers one request; empty when the request gets no answer (or the answer was dropped).
  std::vector<uint8_t> handleRequest(const uint8_t* data, std::size_t length);

  void addFault(const TFault& fault) { m_faults.push_back(fault); }
  // Attributes report files this many bytes longer than they are.
  void setSizeLie(uint32_t extra) { m_sizeLie = extra; }
  // Directory and volume listings carry these extra names (as entries that do not exist).
  void setHostileEntries(const std::vector<std::string>& names) { m_hostileEntries = names; }
  void setHostileVolumes(const std::vector<std::string>& names) { m_hostileVolumes = names; }

  // Requests seen by function code, and the client's last maintenance.
  std::size_t requestCount(uint8_t code) const;
  std::size_t openFiles() const { return m_files.size(); }

  // Resolves an ISO path to a local one below root; empty when the path would leave it.
  std::string localPath(const std::string& isoPath, std::string* pattern) const;

private:
  struct TOpenFile {
    int fd = -1;
    bool directory = false;
    bool volumeList = false;
    uint8_t flags = 0;
    std::string local;
    std::vector<std::vector<uint8_t>> entries;  // encoded directory entries
    std::size_t next = 0;
    uint64_t position = 0;
  };

  std::vector<uint8_t> answer(const uint8_t* data, std::size_t length);
  std::vector<uint8_t> openFile(uint8_t tan, uint8_t flags, const std::string& path);
  std::vector<uint8_t> readFile(uint8_t tan, uint8_t handle, uint16_t count);
  void listFolder(TOpenFile& f, const std::string& local, const std::string& pattern);
  void listVolumes(TOpenFile& f);
  std::vector<std::string> volumeNames() const;

  TServerOptions m_options;
  std::map<uint8_t, TOpenFile> m_files;
  uint8_t m_nextHandle = 1;
  std::vector<TFault> m_faults;
  uint32_t m_sizeLie = 0;
  std::vector<std::string> m_hostileEntries;
  std::vector<std::string> m_hostileVolumes;
  std::map<uint8_t, std::size_t> m_counts;
};

}  // namespace SimFs
