// The widget storage: shared widgets by key, the first one under a key staying, look-ups that miss, and a storage that goes before or after its pool.
#include <doctest/doctest.h>

#include <memory>

#include "base/tests/logCapture.h"
#include "protocol/ISO11783/UtWidget/src/storage/UtWidgetStorage.h"
#include "protocol/ISO11783/UtWidget/tests/widgetUnit.h"

using namespace UtObjPool;
using namespace widgetunit;

namespace {

// A widget that counts its refreshes (while the pool is built a refresh discards).
class TCounted : public UtWidgetBase {
public:
  explicit TCounted(ObjectPool& pool, const std::string& name = "w") : UtWidgetBase(pool, "Mask", name) {}
  void discardChanges() override {
    ++refreshes;
    UtWidgetBase::discardChanges();
  }
  int refreshes = 0;
};

}  // namespace

TEST_SUITE("widgets") {
  TEST_CASE("the first widget under a key stays and look-ups that miss say so") {
    TUnitVt vt;
    TCounted a(vt.pool, "a"), b(vt.pool, "b");
    TestFolder folder;
    StdoutCapture capture(folder.file("log.txt"));
    UtWidgetStorage storage(vt.pool);
    CHECK(vt.pool.getWidgetStorage() == &storage);
    CHECK(storage.registerWidget("skHome", &a));
    CHECK_FALSE(storage.registerWidget("skHome", &b));
    CHECK(storage.getWidget("skHome") == &a);
    // Keys compare exactly.
    CHECK(storage.getWidget("skhome") == nullptr);
    CHECK(storage.getWidget("skHome ") == nullptr);
    // A null widget is refused and leaves the key free; a format in a key is only text.
    CHECK_FALSE(storage.registerWidget("sk%s%n", nullptr));
    CHECK(storage.getWidget("sk%s%n") == nullptr);
    CHECK(storage.registerWidget("sk%s%n", &b));
    CHECK(storage.getWidget("sk%s%n") == &b);
    CHECK(storage.size() == 2);
    const std::string log = capture.finish();
    CHECK(log.find("Key is already assigned: skHome") != std::string::npos);
    CHECK(log.find("Key not found: skhome") != std::string::npos);
    CHECK(log.find("No widget to register under key: sk%s%n") != std::string::npos);
  }

  TEST_CASE("refreshAll refreshes every registered widget once") {
    TUnitVt vt;
    TCounted a(vt.pool, "a"), b(vt.pool, "b");
    UtWidgetStorage storage(vt.pool);
    storage.registerWidget("a", &a);
    storage.registerWidget("b", &b);
    storage.registerWidget("again", &a);
    storage.registerWidget("none", nullptr);
    storage.refreshAll();
    CHECK(a.refreshes == 2);  // registered under two keys
    CHECK(b.refreshes == 1);
  }

  TEST_CASE("a storage withdraws from its pool and forgets a pool that went first") {
    TUnitVt vt;
    {
      UtWidgetStorage first(vt.pool);
      {
        UtWidgetStorage second(vt.pool);
        CHECK(vt.pool.getWidgetStorage() == &second);
      }
      CHECK(vt.pool.getWidgetStorage() == nullptr);
    }
    {
      auto older = std::make_unique<UtWidgetStorage>(vt.pool);
      UtWidgetStorage newer(vt.pool);
      older.reset();  // a storage that was replaced leaves the newer one in place
      CHECK(vt.pool.getWidgetStorage() == &newer);
    }
    CHECK(vt.pool.getWidgetStorage() == nullptr);

    auto pool = std::make_unique<ObjectPool>(1000, 10, true);
    UtWidgetStorage orphan(*pool);
    pool.reset();
    CHECK(orphan.getObjectPool() == nullptr);  // and its destructor touches nothing
  }
}
