// Linking signals and slots: the refusal rules, persistent links, disconnecting and disconnect all.
#include <doctest/doctest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/src/debuglog/cdebug.h"
#include "base/src/sigslot/libbaseSignal.h"

namespace {

// Records every value that reaches it.
struct Probe {
  std::vector<int> seen;
  libbase::Slot<int> slot{[this](int value) { seen.push_back(value); }};
};

// Collects what is written to standard output (where the debug log's console lines go) while it lives.
class ConsoleCapture {
public:
  ConsoleCapture() {
    flushAll();
    m_file = std::tmpfile();
    REQUIRE(m_file != nullptr);
    m_saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(m_file), STDOUT_FILENO);
  }
  ~ConsoleCapture() {
    flushAll();
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    std::fclose(m_file);
  }
  // Waits a while for the text to appear: the log may hand its lines to a writer thread.
  bool waitFor(const std::string& needle) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      Cdebug::getInstance().flush();
      flushAll();
      if (text().find(needle) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

private:
  std::string text() {
    // pread leaves the offset shared with standard output alone, so concurrent writes still append.
    std::string result;
    char buffer[512];
    for (ssize_t n; (n = ::pread(::fileno(m_file), buffer, sizeof buffer, static_cast<off_t>(result.size()))) > 0;)
      result.append(buffer, static_cast<size_t>(n));
    return result;
  }
  static void flushAll() {
    std::cout.flush();
    std::fflush(stdout);
  }
  std::FILE* m_file = nullptr;
  int m_saved = -1;
};

}  // namespace

TEST_SUITE("sigslot") {
  TEST_CASE("connect refuses self duplicate and reverse links and keeps the mode") {
    enum Second { None, Self, Again, Reverse };
    struct Row {
      const char* name;
      int32_t mode;
      Second second;
      bool secondResult;
      bool persistent;
    };
    const Row rows[] = {
        {"ordinary link", 0, None, false, false},
        {"persistent link", 1, None, false, true},
        {"mode 2 is ordinary", 2, None, false, false},
        {"negative mode is ordinary", -1, None, false, false},
        {"self link", 0, Self, false, false},
        {"same link twice", 0, Again, false, false},
        {"same link twice persistent", 1, Again, false, true},
        {"reverse link", 0, Reverse, false, false},
        {"reverse link of a persistent one", 1, Reverse, false, true},
    };
    for (const Row& row : rows) {
      CAPTURE(row.name);
      Probe a;
      Probe b;
      REQUIRE(a.slot.connect(&b.slot, row.mode));
      bool second = false;
      switch (row.second) {
        case None: break;
        case Self: second = a.slot.connect(&a.slot); break;
        case Again: second = a.slot.connect(&b.slot, 0); break;
        case Reverse: second = b.slot.connect(&a.slot); break;
      }
      CHECK(second == row.secondResult);

      // a feeds b exactly once; nothing feeds a.
      a.slot.emit(1);
      b.slot.emit(2);
      CHECK(a.seen == std::vector<int>{1});
      CHECK(b.seen == std::vector<int>{1, 2});

      // Both records of the link carry the mode: a non-forced disconnect all from either end keeps a
      // persistent link and cuts an ordinary one.
      CHECK(b.slot.disconnectAll() == !row.persistent);
      CHECK(a.slot.disconnectAll() == false);
      CHECK(a.slot.isConnected() == row.persistent);
      CHECK(b.slot.isConnected() == row.persistent);
      CHECK(a.slot.disconnectAll(true) == row.persistent);
      CHECK_FALSE(a.slot.isConnected());
      CHECK_FALSE(b.slot.isConnected());

      // The pair can be linked again, now the other way round.
      CHECK(b.slot.connect(&a.slot, 1));
      b.slot.emit(3);
      CHECK(a.seen == std::vector<int>{1, 3});
    }

    Probe lone;
    CHECK_FALSE(lone.slot.connect(nullptr));
    CHECK_FALSE(lone.slot.isConnected());
  }

  TEST_CASE("disconnect cuts one link from either end") {
    libbase::Signal<int> source;
    Probe a, b, c, d, stranger;
    REQUIRE(source.connect(&a.slot));
    REQUIRE(source.connect(&b.slot));
    REQUIRE(source.connect(&c.slot));
    REQUIRE(source.connect(&d.slot, 1));

    CHECK(b.slot.disconnect(&source));       // from the receiving end
    CHECK(source.disconnect(&d.slot));       // persistent links go like any other
    CHECK_FALSE(source.disconnect(&b.slot)); // already cut, from either end
    CHECK_FALSE(b.slot.disconnect(&source));
    CHECK_FALSE(source.disconnect(&stranger.slot));
    CHECK_FALSE(source.disconnect(&source));
    CHECK_FALSE(b.slot.isConnected());
    CHECK_FALSE(d.slot.isConnected());

    source.emit(7);
    CHECK(a.seen == std::vector<int>{7});
    CHECK(b.seen.empty());
    CHECK(c.seen == std::vector<int>{7});
    CHECK(d.seen.empty());
    CHECK(stranger.seen.empty());
  }

  TEST_CASE("an inhibited object refuses disconnect all without force and warns") {
    libbase::Signal<void(bool)> enabled;
    enabled.inhibitDisconnectAll();
    bool last = false;
    int calls = 0;
    auto follower = std::make_unique<libbase::Slot<bool>>([&](bool value) {
      last = value;
      ++calls;
    });
    REQUIRE(enabled.connect(follower.get()));

    bool refused = false;
    bool warned = false;
    {
      ConsoleCapture capture;
      refused = !enabled.disconnectAll();
      if (Cdebug::getInstance().isEnabled("cSigSlot", LEV_WARNING))
        warned = capture.waitFor("'Disconnect all' is inhibited for this signal/slot");
    }
    CHECK(refused);
    CHECK(warned == Cdebug::getInstance().isEnabled("cSigSlot", LEV_WARNING));
    enabled.emit(true);
    CHECK(last);
    CHECK(calls == 1);

    // The consumer's own disconnect all is not inhibited.
    CHECK(follower->disconnectAll());
    CHECK_FALSE(enabled.isConnected());
    REQUIRE(enabled.connect(follower.get()));
    CHECK(enabled.disconnectAll(true));
    CHECK_FALSE(follower->isConnected());
    CHECK_FALSE(enabled.disconnectAll(true));  // nothing left to cut
  }

  TEST_CASE("destroying either end removes the link from the other") {
    Probe a, b;
    {
      libbase::Signal<int> source;
      source.inhibitDisconnectAll();
      REQUIRE(source.connect(&a.slot));
      REQUIRE(source.connect(&b.slot, 1));
      source.emit(1);
    }
    CHECK_FALSE(a.slot.isConnected());
    CHECK_FALSE(b.slot.isConnected());
    a.slot.emit(2);  // the slots still work on their own
    CHECK(a.seen == std::vector<int>{1, 2});

    libbase::Signal<int> source;
    {
      Probe gone;
      REQUIRE(source.connect(&gone.slot));
      REQUIRE(source.connect(&a.slot));
    }
    source.emit(3);
    CHECK(a.seen == std::vector<int>{1, 2, 3});
    CHECK(source.disconnect(&a.slot));
    CHECK_FALSE(source.isConnected());
  }
}
