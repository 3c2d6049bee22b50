// The registrations of the two control functions: each is sent until it goes through, once.
#include <doctest/doctest.h>

#include <vector>

#include "apps/bellhaven/bellhavenRegistration.h"

TEST_SUITE("bridge") {

TEST_CASE("Each registration with glenrick is retried on its own and sent once it went through") {
  // Each row: the results of the remote control function's sends and of the own one's, in turn.
  const struct {
    const char* what;
    std::vector<bool> remote;
    std::vector<bool> own;
    int attempts;
  } rows[] = {
      {"both at once", {true}, {true}, 1},
      {"only the own one fails first", {true}, {false, false, true}, 3},
      {"only the remote one fails first", {false, true}, {true}, 2},
      {"both fail first", {false, false, true}, {false, true}, 3},
  };
  for (const auto& row : rows) {
    CAPTURE(row.what);
    std::size_t remoteSends = 0;
    std::size_t ownSends = 0;
    Bellhaven::TCfRegistrations registrations([&] { return row.remote.at(remoteSends++); },
                                              [&] { return row.own.at(ownSends++); });
    int attempts = 1;
    while (!registrations.attempt() && attempts < 10) ++attempts;
    CHECK(attempts == row.attempts);
    CHECK(remoteSends == row.remote.size());
    CHECK(ownSends == row.own.size());
    CHECK(registrations.remoteSent());
    CHECK(registrations.ownSent());
    CHECK(registrations.attempt());  // nothing is sent again
    CHECK(remoteSends == row.remote.size());
    CHECK(ownSends == row.own.size());
  }
}

}  // TEST_SUITE
