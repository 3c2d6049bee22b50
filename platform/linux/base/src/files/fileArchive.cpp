// File digests and tar archives, optionally wrapped with a digest that unpacking checks first.
#include "platform/linux/base/src/files/filefunc.h"

#include "platform/linux/base/src/util/logSeam.h"
#include "platform/linux/base/src/util/md5.h"
#include "platform/linux/base/src/files/filefuncInternal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace filefunc {

namespace {
const char* const kCategory = "cfilefunc";
// Names the digest file and the inner archive of a validated archive.
const std::string kDigestName = "validate";
// The key that every installed terminal has used so far; a key file replaces it.
const char* const kDefaultArchiveKey = "QmtrVkbl";
const char* const kArchiveKeyFile = "archive.key";

struct ArchiveKey {
  std::mutex lock;
  bool loaded = false;
  std::string key;
};

ArchiveKey& archiveKey() {
  static ArchiveKey key;
  return key;
}

// Runs tar with the arguments as they stand; true for an exit status of 0.
bool runTar(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = "tar";
  argv.push_back(&program[0]);
  std::vector<std::string> copies(arguments);
  for (std::string& argument : copies) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t child = -1;
  const int rc = posix_spawnp(&child, "tar", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "could not start tar: " << internal::errorText(rc));
    return false;
  }
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string optionWord(char action, uint32_t flags) {
  std::string word = std::string("-") + action;
  if ((flags & kTarVerbose) != 0) word += 'v';
  if ((flags & kTarGzip) != 0) word += 'z';
  return word;
}

std::string archiveFile(const std::string& name, uint32_t flags) {
  return name + ".tar" + ((flags & kTarGzip) != 0 ? ".gz" : "");
}

// A private folder beside the given path, for the parts of a validated archive.
std::string makeStagingFolder(const std::string& besidePath) {
  std::string folder = pathDirname(besidePath, false);
  if (folder.empty()) folder = "/";
  std::string pattern = combinePath(folder, ".tarstage-XXXXXX");
  if (::mkdtemp(&pattern[0]) == nullptr) return std::string();
  return pattern;
}

void removeStagingFolder(const std::string& folder) {
  if (!folder.empty()) internal::deleteTree(folder);
}

// Packs a list of names (relative to the folder, or as they stand when it is empty).
bool packNames(const std::string& archive, const std::vector<std::string>& names, const std::string& folder,
               uint32_t flags) {
  const std::string list = fileMakeTempName();
  if (list.empty()) return false;
  // NUL-separated and read verbatim: no name can turn into an option or a second name.
  std::string listText;
  for (const std::string& name : names) listText += name + '\0';
  bool ok = fileWriteAll(list, listText, false, kOpenWriteTruncate);
  if (ok) {
    std::vector<std::string> arguments = {optionWord('c', flags), "-f", archive};
    if (!folder.empty()) arguments.insert(arguments.end(), {"-C", folder});
    arguments.insert(arguments.end(), {"--null", "--verbatim-files-from", "--no-unquote", "-T", list});
    ok = runTar(arguments);
  }
  fileDelete(list);
  return ok;
}

bool extractArchive(const std::string& archive, const std::string& folder, uint32_t flags) {
  std::vector<std::string> arguments = {optionWord('x', flags), "-f", archive};
  if (!folder.empty()) arguments.insert(arguments.end(), {"-C", folder});
  return runTar(arguments);
}
}  // namespace

std::string fileDigest(const std::string& path, const std::string& key) {
  const int fd = fileOpen(path, kOpenRead);
  if (fd < 0) return std::string();
  MD5 digest;
  std::vector<unsigned char> block;
  bool ok = true;
  for (;;) {
    block.resize(65536);
    ok = fileReadBuffer(fd, block);
    if (!ok || block.empty()) break;
    digest.update(block.data(), static_cast<uint32_t>(block.size()));
  }
  fileClose(fd);
  // A read error must not pass for the digest of a shorter file.
  if (!ok) return std::string();
  if (!key.empty()) digest.update(reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()));
  return digest.hexdigest();
}

std::string fileArchiveKey() {
  ArchiveKey& setting = archiveKey();
  std::lock_guard<std::mutex> guard(setting.lock);
  if (!setting.loaded) {
    setting.loaded = true;
    setting.key = kDefaultArchiveKey;
    const std::string file = combinePath(clStorageCfgDir(), kArchiveKeyFile);
    std::vector<std::string> lines;
    if (fileExists(file) && fileReadLines(file, lines) && !lines.empty() && !lines[0].empty()) setting.key = lines[0];
  }
  return setting.key;
}

void fileSetArchiveKey(const std::string& key) {
  ArchiveKey& setting = archiveKey();
  std::lock_guard<std::mutex> guard(setting.lock);
  setting.loaded = true;
  setting.key = key;
}

void fileResetArchiveKeyForTest() {
  ArchiveKey& setting = archiveKey();
  std::lock_guard<std::mutex> guard(setting.lock);
  setting.loaded = false;
  setting.key.clear();
}

bool filePackTar(const std::string& archiveName, const std::vector<std::string>& patterns,
                 const std::string& workingFolder, uint32_t flags) {
  const std::string folder = expandHomePath(workingFolder);
  const std::vector<std::string> names = collectFileNames(patterns, folder);
  const bool validated = (flags & kTarValidated) != 0;
  const std::string target = internal::absolutePath(
      folder.empty() ? expandHomePath(archiveFile(archiveName, flags & ~kTarValidated))
                     : combinePath(folder, expandHomePath(archiveFile(archiveName, flags & ~kTarValidated))));
  if (!validated) return packNames(target, names, folder, flags);

  // The digest and the inner archive are built in a private folder, so that files of the same
  // names in the working folder are neither packed by mistake nor overwritten.
  const std::string staging = makeStagingFolder(target);
  if (staging.empty()) return false;
  const std::string inner = combinePath(staging, kDigestName + ".tar");
  bool ok = packNames(inner, names, folder, flags & ~(kTarGzip | kTarValidated));
  if (ok) {
    const std::string digest = fileDigest(inner, fileArchiveKey());
    ok = !digest.empty() && fileWriteAll(combinePath(staging, kDigestName), digest, false, kOpenWriteTruncate);
  }
  if (ok) ok = packNames(target, {"./" + kDigestName, "./" + kDigestName + ".tar"}, staging, flags & ~kTarValidated);
  removeStagingFolder(staging);
  return ok;
}

bool fileUnpackTar(const std::string& archiveName, const std::string& workingFolder, uint32_t flags) {
  std::string folder = expandHomePath(workingFolder);
  if (!folder.empty() && !directoryExists(folder)) directoryCreate(folder);
  const std::string relative = expandHomePath(archiveFile(archiveName, flags));
  const std::string archive = internal::absolutePath(folder.empty() ? relative : combinePath(folder, relative));
  if (!fileExists(archive)) return false;
  if ((flags & kTarValidated) == 0) return extractArchive(archive, folder, flags);

  // The outer archive goes into a private folder: whatever it holds reaches the working folder
  // only through the inner archive, and only once its digest has been checked.
  const std::string destination = internal::absolutePath(folder.empty() ? std::string(".") : folder);
  const std::string staging = makeStagingFolder(combinePath(destination, kDigestName));
  if (staging.empty()) return false;
  bool ok = extractArchive(archive, staging, flags & ~kTarValidated);
  const std::string digestFile = combinePath(staging, kDigestName);
  const std::string inner = combinePath(staging, kDigestName + ".tar");
  if (ok) {
    std::string stored;
    ok = isRegularFileNoFollow(digestFile) && isRegularFileNoFollow(inner) && fileReadAll(digestFile, stored, true) &&
         !stored.empty() && stored == fileDigest(inner, fileArchiveKey());
    if (!ok) LIBBASE_LOG_STREAM(LEV_WARNING, kCategory, "archive " << archive << " failed its digest check");
  }
  if (ok) ok = extractArchive(inner, folder, flags & ~(kTarGzip | kTarValidated));
  removeStagingFolder(staging);
  return ok;
}

}  // namespace filefunc
