// The soft-key pages an operator steps through, on the pool paged for each VT: none is only blanks
// and More, and a key is only on the pages where it does something.
#include <doctest/doctest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/corrimal/applscr/applscrHooks.h"
#include "apps/corrimal/applscr/applscrRunScreen.h"
#include "apps/corrimal/applscr/applscrSeams.h"
#include "apps/corrimal/applscr/applscrStartCompletion.h"
#include "apps/corrimal/applscr/applscrState.h"
#include "apps/corrimal/pool/tools/galleryPool.h"
#include "apps/corrimal/tests/corrimalAppRig.h"
#include "base/src/datastore/datastore.h"
#include "protocol/ISO11783/ecu/src/vtcmd/commands.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjDataMask.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjObjPointer.h"
#include "protocol/ISO11783/objpool/src/objects/isoobjSoftkeyMask.h"

using corrimaltest::TAppRig;

namespace {

// The pool paged for a VT with that many keys.
struct TPagedPool {
  explicit TPagedPool(uint8_t keys) : pool(0, PoolGallery::galleryPoolRoom(), true) {
    PoolGallery::TGalleryVt vt;
    vt.shape.physicalKeys = keys;
    std::vector<uint8_t> packed;
    std::string error;
    REQUIRE_MESSAGE(PoolGallery::prepareGalleryPool(vt, pool, packed, error), error);
  }

  // The keys of each page of a soft-key mask, object pointers taken as pointing (values: the
  // pointers the program sets, else the pool's own).
  std::vector<std::vector<uint16_t>> pages(uint16_t mask, const std::map<uint16_t, uint16_t>& values = {}) {
    const auto* keys = pool.getObject<isoobjSoftkeyMask>(mask);
    REQUIRE(keys != nullptr);
    uint16_t ids[16];
    const size_t count = keys->GetPageIds(ids, 16);
    std::vector<std::vector<uint16_t>> out;
    for (size_t p = 0; p < count; ++p) {
      const auto* page = pool.getObject<isoobjSoftkeyMask>(ids[p]);
      REQUIRE(page != nullptr);
      std::vector<uint16_t> shown;
      for (uint32_t i = 0; i < page->GetChildCount(); ++i) {
        uint16_t key = page->GetChildAt(i);
        if (const auto* pointer = pool.getObject<isoobjObjPointer>(key)) {
          const auto set = values.find(key);
          key = set != values.end() ? set->second : pointer->GetValue();
        }
        shown.push_back(key);
      }
      out.push_back(shown);
    }
    return out;
  }

  uint16_t keysOf(uint16_t dataMask) {
    const auto* mask = pool.getObject<isoobjDataMask>(dataMask);
    REQUIRE(mask != nullptr);
    return mask->GetSoftKeyMask();
  }

  ObjectPool pool;
};

void txDone() { applscrPoolTxDoneHook(0, 0, 0, 0xE700, 8, nullptr); }

}  // namespace

TEST_SUITE("app") {

TEST_CASE("every key page of the run screen holds a key that does something, on every VT and in every mode") {
  for (uint8_t keys : {6, 10, 12}) {
    CAPTURE(keys);
    TPagedPool paged(keys);
    for (bool touch : {false, true}) {
      CAPTURE(touch);
      // On a touch screen the program blanks the mode and favourites keys; the turn
      // compensation key is blank while it is off.
      std::map<uint16_t, uint16_t> values = {{27117, 5006}};
      if (touch) values.insert({{27115, 5006}, {27118, 5006}});
      for (uint32_t mode = 1; mode <= 11; ++mode)
        for (bool pid : {false, true}) {
          CAPTURE(mode);
          CAPTURE(pid);
          const uint16_t mask = applscrModeViewOf(mode, touch, keys, pid).softKeyMask;
          CAPTURE(mask);
          const std::vector<std::vector<uint16_t>> pages = paged.pages(mask, values);
          for (size_t p = 0; p < pages.size(); ++p) {
            CAPTURE(p);
            size_t acting = 0;
            for (uint16_t key : pages[p]) acting += key != PoolCompiler::kFillKey && key != PoolCompiler::kMoreKey ? 1 : 0;
            CHECK(acting > 0);
          }
        }
    }
  }
}

TEST_CASE("the copy and mirror keys of Nozzles per Section are on its first page only, where they act") {
  for (uint8_t keys : {6, 10, 12}) {
    CAPTURE(keys);
    TAppRig rig;
    corrimaltest::controller();
    // The rig starts from a fresh application state, the start completion with it.
    applscrState().screensReady = true;
    applscrState().finalizePending = false;
    datastoreSetUint16(160, keys);
    datastoreSetBool(163, 0);
    finalizeInit(true, false);
    for (int i = 0; i < 40 && !applscrState().startDone; ++i) txDone();
    REQUIRE(applscrState().startDone);
    TPagedPool paged(keys);
    for (uint16_t mask = 1031; mask <= 1036; ++mask) {
      CAPTURE(mask);
      // The soft-key mask the start completion gave the page, else the pool's own.
      uint16_t keysMask = paged.keysOf(mask);
      for (auto it = rig.link().commands.rbegin(); it != rig.link().commands.rend(); ++it)
        if (it->code == IsoVtCode::kChangeSoftKeyMask && it->object == mask) {
          keysMask = static_cast<uint16_t>(it->value);
          break;
        }
      std::set<uint16_t> shown;
      for (const std::vector<uint16_t>& page : paged.pages(keysMask)) shown.insert(page.begin(), page.end());
      CHECK(shown.count(5029) == (mask == 1031 ? 1u : 0u));
      CHECK(shown.count(5030) == (mask == 1031 ? 1u : 0u));
      CHECK(shown.count(5015) == 1);  // back, and the page keys
      CHECK(shown.count(5007) == 1);
    }
    // The rig starts from a fresh application state, the start completion with it.
  }
}

}  // TEST_SUITE
