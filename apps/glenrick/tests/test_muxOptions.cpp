// glenrick's command line: values in and out of range, the interface choice and the usage text.
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/glenrick/muxOptions.h"
#include "protocol/ISO11783/base/src/datalink/datalink.h"

namespace {

struct TParse {
  int result;
  TMuxSettings settings;
  std::string err;
};

TParse parse(std::vector<std::string> words) {
  words.insert(words.begin(), "glenrick");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  char* text = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&text, &size);
  TParse p;
  p.result = muxParseOptions(static_cast<int>(words.size()), argv.data(), p.settings, err);
  std::fclose(err);
  p.err.assign(text, size);
  std::free(text);
  return p;
}

const char* const kUsage =
    "Usage: glenrick [<option>]*\n"
    "  Available options:\n"
    "   -h / -?         Show this message\n"
    "   -n              Don't detach\n"
    "   -G              Global access. Allows connection from remote clients.\n"
    "   -i[interface]   CAN interface index (0 => can0, 1=> can1, etc; v0 => vcan0, v1 => vcan1, etc)\n"
    "   -p[portnum]     Connect using the indicated port number\n"
    "   -m[max clients] Max number of clients that can connect to this server\n"
    "   -f[folder]      If we are detaching and not quiet (neither -n nor -q are given),\n"
    "                   then debug info will be redirected to files in 'folder'.\n"
    "   -c[maxCtsTP]    Set the maximum number of data packets that will be allowed by \n"
    "                   a TP CTS (Clear To Send).\n"
    "   -C[maxCtsETP]   Set the maximum number of data packets that will be allowed by \n"
    "                   an ETP CTS (Clear To Send).\n"
    "   -q              Quiet. No text output to stdout/debug log file\n"
    " \n"
    "Default values:\n";

}  // namespace

TEST_SUITE("mux") {

TEST_CASE("without options glenrick detaches and serves 30 clients on port 41264 of loopback over can0") {
  const TParse p = parse({});
  CHECK(p.result == -1);
  CHECK(p.err.empty());
  CHECK((p.settings.detach && !p.settings.globalAccess && !p.settings.quiet && !p.settings.folderGiven));
  CHECK((p.settings.serverPort == 41264 && p.settings.maxClients == 30));
  CHECK((p.settings.canPort == 0 && p.settings.driverArgument == 0));
  const TParse flags = parse({"-n", "-G", "-q", "-ffolder"});
  CHECK((flags.result == -1 && !flags.settings.detach && flags.settings.globalAccess && flags.settings.quiet));
  CHECK((flags.settings.folderGiven && std::string(flags.settings.folder) == "folder"));
}

TEST_CASE("-i names the port: a number itself or v and a number from the vcan offset or NULL the null port") {
  struct Case {
    const char* text;
    uint32_t port;
  };
  for (Case c : {Case{"0", 0}, Case{"3", 3}, Case{"12", 12}, Case{"v0", 12}, Case{"v2", 14}, Case{"NULL", 16},
                 Case{"20", 20}, Case{"vx", 0xFFFFFFFFu}, Case{"can0", 0xFFFFFFFFu}}) {
    CAPTURE(c.text);
    const TParse p = parse({"-i", c.text});
    CHECK(p.result == -1);
    CHECK(p.settings.canPort == c.port);
    CHECK(p.settings.driverArgument == c.port);
  }
}

TEST_CASE("values out of range: the port ends the start and client and packet counts are ignored") {
  struct Case {
    std::vector<std::string> words;
    int result;
    std::string err;
  };
  const std::string badPort = "\nValid range        : [2000..65535]\n";
  const std::string badClients = "\nValid range              : [1..100]\n";
  const std::string badPackets = "\nValid range              : [16..255]\n";
  const Case cases[] = {
      {{"-p", "1999"}, 1, "Invalid port number: 1999" + badPort},
      {{"-p", "65536"}, 1, "Invalid port number: 65536" + badPort},
      {{"-p3000x"}, 1, "Invalid port number: 3000x" + badPort},
      {{"-p", "2000"}, -1, ""},
      {{"-p", "65535"}, -1, ""},
      {{"-m", "0"}, -1, "Invalid number of clients: 0" + badClients},
      {{"-m101"}, -1, "Invalid number of clients: 101" + badClients},
      {{"-c", "15"}, -1, "Invalid number of packets: 15" + badPackets},
      {{"-C", "256"}, -1, "Invalid number of packets: 256" + badPackets},
  };
  for (const Case& c : cases) {
    CAPTURE(c.words[0]);
    const TParse p = parse(c.words);
    CHECK(p.result == c.result);
    CHECK(p.err == c.err);
  }
  CHECK(parse({"-p", "65535"}).settings.serverPort == 65535);
  CHECK(parse({"-m", "5", "-m", "0"}).settings.maxClients == 5);
  CHECK(parse({"-m", "101"}).settings.maxClients == 30);
}

TEST_CASE("-c and -C go to the data link at once and only in range") {
  const uint32_t tp = datalinkSetTpMaxCts(16);
  const uint32_t etp = datalinkSetEtpMaxCts(128);
  parse({"-c", "15", "-C", "255"});
  CHECK(datalinkTpMaxCts() == 16);
  CHECK(datalinkEtpMaxCts() == 255);
  parse({"-c", "40"});
  CHECK(datalinkTpMaxCts() == 40);
  datalinkSetTpMaxCts(tp);
  datalinkSetEtpMaxCts(etp);
}

TEST_CASE("a folder longer than its 1024-byte field is refused and not cut") {
  const std::string longest(1023, 'f');
  const TParse fits = parse({"-f", longest});
  CHECK(fits.result == -1);
  CHECK(std::string(fits.settings.folder) == longest);
  const TParse tooLong = parse({"-f", longest + "g"});
  CHECK(tooLong.result == 1);
  CHECK(tooLong.err == "Invalid folder: 1024 characters, at most 1023\n");
}

TEST_CASE("the usage text with the settings as they stand for -h and for bad options") {
  const TParse help = parse({"-h"});
  CHECK(help.result == 0);
  CHECK(help.err == std::string(kUsage) +
                        "   interface       0\n"
                        "   portnum         41264\n"
                        "   max clients     30\n"
                        "   folder          \n");
  const TParse later = parse({"-p", "3000", "-i", "v1", "-m", "7", "-f", "/tmp/x", "-h", "-p", "1"});
  CHECK(later.result == 0);
  CHECK(later.err.find("   interface       13\n   portnum         3000\n   max clients     7\n   folder          /tmp/x\n") !=
        std::string::npos);
  for (std::vector<std::string> bad : {std::vector<std::string>{"-?"}, {"-x"}, {"-p"}, {"-n", "-i"}}) {
    CAPTURE(bad[0]);
    const TParse p = parse(bad);
    CHECK(p.result == 1);
    CHECK(p.err.compare(0, std::string(kUsage).size(), kUsage) == 0);
  }
}

}  // TEST_SUITE
