// The bridge's command line, event names, NAMEs and event tables.
#include <doctest/doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "apps/bellhaven/bellhavenEvents.h"
#include "apps/bellhaven/bellhavenOptions.h"
#include "apps/bellhaven/bellhavenState.h"

namespace {

struct TParsed {
  int status;
  TBridgeSettings settings;
  std::string err;
};

TParsed parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "bellhaven");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  TParsed p;
  FILE* err = std::tmpfile();
  p.status = bridgeParseOptions(static_cast<int>(arguments.size()), argv.data(), p.settings, err);
  std::rewind(err);
  char buffer[4096];
  const size_t n = std::fread(buffer, 1, sizeof buffer, err);
  std::fclose(err);
  p.err.assign(buffer, n);
  return p;
}

}  // namespace

TEST_SUITE("bridge") {

TEST_CASE("bellhaven's command line: settings in order and the statuses that end the start") {
  struct Row {
    std::vector<std::string> arguments;
    int status;
    int32_t port;
    const char* host;
    bool detach;
    bool quiet;
    const char* err;  // text the error output holds ("" for none)
  };
  const std::vector<Row> rows = {
      {{}, -1, 41264, "127.0.0.1", true, false, ""},
      {{"-n", "-q"}, -1, 41264, "127.0.0.1", false, true, ""},
      {{"-m", "2000"}, -1, 2000, "127.0.0.1", true, false, ""},
      {{"-m", "65535", "-s", "mux.local"}, -1, 65535, "mux.local", true, false, ""},
      {{"-m3000", "-m", "4000", "-s", "a", "-s", "b"}, -1, 4000, "b", true, false, ""},  // the later one holds
      {{"-m", "1999"}, 1, 41264, "127.0.0.1", true, false, "Invalid port number: 1999\nValid range        : [2000..65535]\n"},
      {{"-m", "65536"}, 1, 41264, "127.0.0.1", true, false, "Invalid port number: 65536\n"},
      {{"-m", "abc"}, 1, 41264, "127.0.0.1", true, false, "Invalid port number: abc\n"},
      {{"-m", "99999999999999999999"}, 1, 41264, "127.0.0.1", true, false, "Invalid port number: "},
      {{"-m", "3000", "-m", "1"}, 1, 3000, "127.0.0.1", true, false, "Invalid port number: 1\n"},  // tested as read
      {{"-x"}, 1, 41264, "127.0.0.1", true, false, "Usage: bellhaven [<option>]*\n"},
      {{"-?"}, 1, 41264, "127.0.0.1", true, false, "Usage: bellhaven"},
      {{"-m"}, 1, 41264, "127.0.0.1", true, false, "Usage: bellhaven"},
      {{"-s"}, 1, 41264, "127.0.0.1", true, false, "Usage: bellhaven"},
      {{"-h"}, 0, 41264, "127.0.0.1", true, false, "   portnum         41264\n   host name       127.0.0.1\n"},
      {{"-m", "3000", "-s", "other", "-h", "-m", "1"}, 0, 3000, "other", true, false,
       "   portnum         3000\n   host name       other\n"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& a : row.arguments) line += a + " ";
    CAPTURE(line);
    const TParsed p = parse(row.arguments);
    CHECK(p.status == row.status);
    CHECK(p.settings.muxPort == row.port);
    CHECK(p.settings.muxHost == row.host);
    CHECK(p.settings.detach == row.detach);
    CHECK(p.settings.quiet == row.quiet);
    if (*row.err == '\0') {
      CHECK(p.err.empty());
    } else {
      CHECK(p.err.find(row.err) != std::string::npos);
    }
  }
}

TEST_CASE("bellhaven's controller port: -l in the range, the later one holding") {
  CHECK(parse({}).settings.controllerPort == 41270);
  CHECK(parse({"-l", "42000"}).settings.controllerPort == 42000);
  CHECK(parse({"-l", "42000", "-l3000"}).settings.controllerPort == 3000);
  const TParsed bad = parse({"-l", "1999"});
  CHECK(bad.status == 1);
  CHECK(bad.err == "Invalid port number: 1999\nValid range        : [2000..65535]\n");
  CHECK(parse({"-l"}).status == 1);
}

TEST_CASE("bellhaven's usage text line by line") {
  const TParsed p = parse({"-h"});
  CHECK(p.err ==
        "Usage: bellhaven [<option>]*\n"
        "  Available options:\n"
        "   -h / -?         Show this message\n"
        "   -n              Don't detach\n"
        "   -m[portnum]     Connect to ISOBUS-Muxer at the indicated port number\n"
        "   -s[host name]   name of the host computer where the ISOBUS-Muxer is running\n"
        "   -q              Quiet. No text output to stdout/debug log file\n"
        "   -l[portnum]     Connect to the controller service at the indicated port number\n"
        " \n"
        "Default values:\n"
        "   portnum         41264\n"
        "   host name       127.0.0.1\n"
        "   controller port 41270\n");
}

TEST_CASE("the bridge's event names with fallbacks and gaps") {
  struct Row {
    uint32_t event;
    const char* name;
  };
  const std::vector<Row> rows = {
      {0, "EV_NO_MESSAGE"},
      {7, "EV_200MS_TIMEOUT"},
      {21, "EV_MENU_REDRAW"},
      {22, "EV_ThumbDrive_pulsaraconf_StatusChanged"},
      {23, "event  23"},
      {24, "EV_ProfileConfigMergeFileUpdate"},
      {44, "EV_ISOBUS_MUX_CLIENT_NOTIFICATION"},
      {47, "EV_isobusFsUpdatePackageDone"},
      {48, "EV_isobusPropPulsaraClientConnected"},
      {79, "EV_isobusPropPulsaraServerTargetNozzlePressureRange"},
      {111, "EV_isobusPropBoomLvlServerDataReady"},
      {117, "EV_isobusPropSwitchIfClientUpdateLEDs"},
      {119, "EV_pulsaraConfigfileFileMerged"},
      {127, "EV_duGotPulsaraReady"},
      {134, "EV_duGotSinglePulsaraModuleAndDriverData"},
      {148, "EV_duGotBoomSectionBeep"},
      {168, "EV_duGotTurnCompensationActive"},
      {173, "EV_duGotTargetPWMDutyCycleRange"},
      {195, "EV_duGotBackgroundSprayActive"},
      {196, "EV_duGotAlarmStatus"},
      {198, "EV_duGotKeepFlow"},
      {199, "EV_isoFriendlyOem2ClientConnected"},
      {211, "EV_isoFriendlyOem2ClientActualApplicationRateReq"},
      {212, "event 212"},
      {213, "EV_isoFriendlyOem2ClientCapabilitiesReq"},
      {237, "EV_isoFriendlyOem2ClientBackgroundSpray"},
      {238, "event 238"},
      {239, "EV_isoFriendlyOem2ClientAbsoluteMaxRate"},
      {243, "EV_isoFriendlyOem2ClientPressure"},
      {246, "EV_isoFriendlyOem2ClientCompressedNozzleLocationStateReq"},
      {247, "EV_bridgeLinkLost"},
      {248, "EV_bridgeLinkTick"},
      {249, "EV_oemSessionHoldCheck"},
      {250, "EV_oemSessionChanged"},
      {251, "EV_controllerReportsDue"},
      {252, "EV_NO_OF_EVENT"},
      {253, "event 253"},
      {5000, "event 5000"},
      {5, "EV_50MS_TIMEOUT"},
  };
  for (const Row& row : rows) {
    CAPTURE(row.event);
    CHECK(eventName(row.event) == row.name);
  }
}

TEST_CASE("the bridge's NAMEs: upper halves 0x200C8000 and 0x200C8200 with the maker's code and the ECU id") {
  const TIsoName remote = Bellhaven::remoteCfName(0xFFE12345u);
  const TIsoName local = Bellhaven::localCfName(0xFFE12345u);
  CHECK(remote.getWord(1) == 0x200C8000u);
  CHECK(local.getWord(1) == 0x200C8200u);
  CHECK(remote.getWord(0) == (static_cast<uint32_t>(isoOwnManufacturerCode()) << 21 | 0x012345u));
  CHECK(local.getWord(0) == remote.getWord(0));
  CHECK(remote.getManufacturerCode() == isoOwnManufacturerCode());
}

TEST_CASE("the event tables the posters get: every notification numbered and each number the bridge's") {
  const Dunmere::TClientEventTable dunmere = Bellhaven::dunmereEvents();
  for (std::size_t i = 0; i < dunmere.size(); ++i) {
    CAPTURE(i);
    CHECK(dunmere[i] >= 127u);
    CHECK(dunmere[i] <= 198u);
    CHECK(eventName(dunmere[i]).compare(0, 5, "EV_du") == 0);
  }
  CHECK(dunmere[static_cast<std::size_t>(Dunmere::TClientNotification::GotAlarmStatus)] == EV_duGotAlarmStatus);
  CHECK(dunmere[static_cast<std::size_t>(Dunmere::TClientNotification::OnRequestVehicleSpeed)] ==
        EV_duRequestVehicleSpeed);
  CHECK(dunmere[static_cast<std::size_t>(Dunmere::TClientNotification::GotKeepFlow)] == EV_duGotKeepFlow);

  const IsoFriendly::TOem2ServerEvents oem2 = Bellhaven::oem2ServerEvents();
  CHECK(oem2.priority == 0);
  CHECK(oem2.numbers[0] == EV_isoFriendlyOem2ClientConnected);
  CHECK(oem2.numbers[12] == EV_isoFriendlyOem2ClientActualApplicationRateReq);
  CHECK(oem2.numbers[13] == EV_isoFriendlyOem2ClientCapabilitiesReq);
  CHECK(oem2.numbers[14] == 0);
  CHECK(oem2.numbers[15] == EV_isoFriendlyOem2ClientOperatingMode);
  CHECK(oem2.numbers[38] == EV_isoFriendlyOem2ClientBackgroundSpray);
  CHECK(oem2.numbers[39] == 0);
  CHECK(oem2.numbers[44] == EV_isoFriendlyOem2ClientPressure);
  CHECK(oem2.numbers[47] == EV_isoFriendlyOem2ClientCompressedNozzleLocationStateReq);

  const TConfigfileEvents config = Bellhaven::configfileEvents();
  CHECK(config.demoMode == EV_pulsaraConfigfileAlarmDemoMode);
  CHECK(config.enableDebugLog == EV_pulsaraConfigfileEnableDebugLog);
}

}  // TEST_SUITE
