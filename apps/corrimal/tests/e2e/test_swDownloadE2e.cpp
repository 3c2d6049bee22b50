// End to end with sim-fileserver: a software package on a volume of the file server makes corrimal
// ask on Home whether to download it; OK downloads it with its signature, shows the download's
// progress and the result, and puts a package whose signature checks out in place; Cancel forgets it.
#include <doctest/doctest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "apps/corrimal/tests/e2e/corrimalE2eRig.h"
#include "apps/corrimal/tests/e2e/corrimalVtTree.h"
#include "protocol/ISO11783/base/tests/updateSigning.h"

using corrimale2e::TProgram;
using corrimale2e::TRoad;
using corrimale2e::waitUntil;

namespace {

const char* const kPackage = "update.7.zip";

// The road with a file server whose volume "flash" holds the package and its signature (made by
// the key whose public half corrimal holds, or by another key), up to Home.
struct TDownloadRoad {
  explicit TDownloadRoad(bool goodSignature) {
    const std::filesystem::path volume = std::filesystem::path(road.folder / "fs") / "flash";
    std::filesystem::create_directories(volume);
    // 40 kB the server cannot compress away: the download takes a few seconds on the bus.
    std::mt19937 random(7);
    package.resize(40 * 1024);
    for (char& c : package) c = static_cast<char>(random());
    writeText(volume / kPackage, package);
    fctest::SigningKey maker;
    fctest::SigningKey stranger;
    const std::string config = road.corrimalHome + "/.velmora/corrimal/config";
    std::filesystem::create_directories(config);
    REQUIRE(maker.writePublicKey(config + "/update-signing.pem"));
    REQUIRE((goodSignature ? maker : stranger).sign(volume / kPackage, (volume / kPackage).string() + ".sig"));

    road.startStacks();
    road.startVt({"--mask", "480", "--graphic", "256"});
    road.startDunmere("push\n");
    fileServer.reset(new TProgram("sim-fileserver", {"-r", road.folder / "fs", "-m", "-i", "0", "-a", "0x60", "--trace-opens"},
                                  road.folder / "fileserver", road.folder / "fileserver.out"));
    REQUIRE(fileServer->waitOutput("sim-fileserver: serving"));
    road.startCorrimal();
    REQUIRE(road.waitOut("processInit DONE", 90000));
    REQUIRE(waitUntil([&] { return road.shownMask() == corrimale2e::kHomeMask; }, 90000));
    // The two pop-ups are Home's last children: the download's progress, then the question.
    const std::vector<corrimale2e::TVtChild> home = corrimale2e::vtChildren(corrimale2e::vtDumpLine(road, corrimale2e::kHomeMask));
    REQUIRE(home.size() >= 2);
    progress = home[home.size() - 2].id;
    question = home.back().id;
  }
  ~TDownloadRoad() {
    road.corrimal.reset();
    fileServer.reset();
  }

  bool questionShown(const std::string& text) {
    return !corrimale2e::vtHidden(road, question) && corrimale2e::vtTextsBelow(road, question).find(text) != std::string::npos;
  }
  // The question's buttons from left to right: Cancel, then OK.
  std::vector<uint16_t> buttons() {
    std::vector<uint16_t> ids;
    for (const auto& b : corrimale2e::vtButtonsBelow(road, question)) ids.push_back(b.second);
    return ids;
  }
  bool opened(const std::string& name) const {
    return fileServer->output().find(name + " (flags") != std::string::npos;
  }
  std::string installed() const { return readText(road.corrimalHome + "/root/usr/local/update/update.zip"); }

  TRoad road;
  std::unique_ptr<TProgram> fileServer;
  std::string package;
  uint16_t progress = 0;
  uint16_t question = 0;
};

}  // namespace

TEST_SUITE("e2e") {

TEST_CASE("a package on the file server asks on Home and OK downloads it with its signature through the progress pop-up") {
  for (const bool good : {true, false}) {
    CAPTURE(good);
    TDownloadRoad d(good);
    INFO(d.road.out());
    // The question with its texts, and nothing of the package read before the answer.
    REQUIRE(waitUntil([&] { return d.questionShown("New Software Found"); }, 60000));
    CHECK(corrimale2e::vtTextsBelow(d.road, d.question).find("An update was found on the File Server.") != std::string::npos);
    CHECK_FALSE(d.opened(kPackage));
    const std::vector<uint16_t> buttons = d.buttons();
    REQUIRE(buttons.size() == 2);

    REQUIRE(d.road.vtDo("button " + std::to_string(buttons[1]) + " click"));
    // The progress pop-up shows while the package and its signature come from the server.
    CHECK(waitUntil([&] { return !corrimale2e::vtHidden(d.road, d.progress); }, 30000));
    CHECK(corrimale2e::vtTextsBelow(d.road, d.progress).find("Downloading Update") != std::string::npos);
    CHECK(waitUntil([&] { return d.opened(kPackage) && d.opened(std::string(kPackage) + ".sig"); }, 30000));
    // Then it goes, and the result takes the question's place, without its Cancel button.
    const std::string result = good ? "Download Complete" : "Download Failed";
    REQUIRE(waitUntil([&] { return d.questionShown(result); }, 60000));
    CHECK(corrimale2e::vtHidden(d.road, d.progress));
    CHECK(d.road.waitOut("Process: EV_isobusFsUpdatePackageDone " + std::string(good ? "0" : "1")));
    // Only a package whose signature checks out is put in place, whole.
    if (good) CHECK(d.installed() == d.package);
    else CHECK(d.installed().empty());
  }
}

TEST_CASE("Cancel on the download question forgets the package: the pop-up goes and nothing is read") {
  TDownloadRoad d(true);
  INFO(d.road.out());
  REQUIRE(waitUntil([&] { return d.questionShown("New Software Found"); }, 60000));
  const std::vector<uint16_t> buttons = d.buttons();
  REQUIRE(buttons.size() == 2);
  // A press alone does not answer.
  REQUIRE(d.road.vtDo("button " + std::to_string(buttons[0]) + " press"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  CHECK_FALSE(corrimale2e::vtHidden(d.road, d.question));
  REQUIRE(d.road.vtDo("button " + std::to_string(buttons[0]) + " release"));
  CHECK(waitUntil([&] { return corrimale2e::vtHidden(d.road, d.question); }, 20000));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  CHECK(corrimale2e::vtHidden(d.road, d.question));
  CHECK(corrimale2e::vtHidden(d.road, d.progress));
  CHECK_FALSE(d.opened(kPackage));
  CHECK(d.installed().empty());
}

}  // TEST_SUITE
