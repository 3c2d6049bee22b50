// Version labels of stored pools (program version, language-file version, language) and the persisted preferred-VT list.
#include <cstring>

#include "base/src/datastore/datastore.h"
#include "base/src/debuglog/cdebug.h"
#include "base/src/version/productInfo.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"
#include "protocol/ISO11783/ecu/src/vtcmd/vtcmd.h"
#include "protocol/ISO11783/objpool/src/language/xlate.h"

using namespace opctrl;

namespace {

// Sixty digits: the ten digits, then the upper-case and the lower-case letters, each without W.
constexpr char kBase60[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVXYZabcdefghijklmnopqrstuvxyz";
static_assert(sizeof kBase60 == 61, "sixty digits");

char digit(uint32_t value) { return kBase60[value % 60]; }

}  // namespace

void op_ctrlComposeVersionLabel(char* label, unsigned versionNumber, char letter, uint8_t patch, uint16_t fileVersion,
                                uint16_t languageCode) {
  if (label == nullptr) return;
  label[0] = digit(versionNumber / 60);
  label[1] = digit(versionNumber);
  label[2] = letter == '#' ? digit(patch) : letter;
  const uint32_t f = fileVersion % 10000u;
  const uint32_t g = (f % 100) * 100 + (f / 100) % 100;
  label[3] = digit(g / 60);
  label[4] = digit(g);
  label[5] = static_cast<char>((languageCode & 0xFF) | 0x20);
  label[6] = static_cast<char>((languageCode >> 8) | 0x20);
  for (int i = 0; i < 7; ++i)
    if (static_cast<unsigned char>(label[i]) < 0x20) label[i] = ' ';
  label[7] = '\0';
}

void op_ctrlMakeVersionLabel(char* label) {
  op_ctrlComposeVersionLabel(label, productGetVersionNumber(), productGetVersionLetter(), productGetVersionIndex(),
                             xlateGetFileVersion(), xlateGetLanguageCode());
}

bool FindVersionMatch(uint8_t count, const TIsoVersionLabel* labels) {
  TModule& m = state();
  bool match = false;
  char current[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', '\0'};
  if (m.ObjPool && labels != nullptr) {
    op_ctrlMakeVersionLabel(current);
    for (uint8_t i = 0; i < count; ++i) {
      char stored[8];
      std::memcpy(stored, labels[i].text, 7);
      stored[7] = '\0';
      CDEBUG_LOGF(LEV_DEBUG, kCategory, "New label: '%s' Stored label: '%s'", current, stored);
      if (std::strcmp(stored, current) == 0) {
        if (m.loadRefused)
          CDEBUG_LOGF(LEV_DEBUG, kCategory, "Stored label '%s' not loaded: the VT refused it on this connection", stored);
        else
          match = true;
        continue;
      }
      const bool otherProgram = std::strncmp(stored, current, 3) != 0;
      const bool otherTexts = !otherProgram && (stored[3] != current[3] || stored[4] != current[4]) &&
                              stored[5] == current[5] && stored[6] == current[6];
      if (otherProgram || otherTexts) {
        CDEBUG_LOGF(LEV_DEBUG, kCategory, "Delete pool: '%s'", stored);
        vtcmdDeleteVersion(kWs, 0, stored);
      }
    }
  }
  if (!match) {
    setFlags(OPCTRL_SF_MAIN_POOL_PENDING);
  } else {
    setFlags(OPCTRL_SF_VERSION_MATCH);
    std::memcpy(m.PoolVersionLabel, current, sizeof current);
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Got version match");
  }
  return match;
}

bool op_ctrlLoadStoredVersions(bool clearFirst) {
  TModule& m = state();
  if (clearFirst) {
    std::memset(m.PreferredVtList, 0, sizeof m.PreferredVtList);
    datastoreSetData(11, m.PreferredVtList);
  }
  datastoreGetData(11, m.PreferredVtList);
  return true;
}

void op_ctrlDeleteStoredPools() {
  for (uint16_t entry = 0; entry < kOpCtrlPreferredVtCount; ++entry)
    conmanwsIsobusMux::conmanwsClearVtFlags(kWs, entry, kOpCtrlVtCompleted);
  op_ctrlSavePreferredVtList();
}

void op_ctrlResetPoolInfo() {
  uint8_t zeros[20] = {};
  datastoreSetData(4, zeros);
  datastoreSetData(5, zeros);
  datastoreSetData(6, zeros);
  op_ctrlDeleteStoredPools();
}
