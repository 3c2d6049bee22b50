// Every argument list that the programs use compiles in every class it is used with; both spellings of one list link.
#include <doctest/doctest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/src/sigslot/libbaseSignal.h"

// Stand-ins with the shape of the argument types of the later subsystems: class types that are
// copied, enumerations, and records passed by reference.
namespace standin {
struct BitArray {
  std::vector<uint8_t> bits;
};
using TStringList = std::vector<std::string>;
enum class SelectState { Deselected, Selected, OpenForInput };
enum DumpFormat { DumpText, DumpCsv };
enum TState { PoolIdle, PoolUploading, PoolReady };
enum TAuxEvent : uint8_t { AuxReady, AuxLost };
enum Orientation { Forward, Reverse };
struct CommandForwarder {
  int id = 0;
};
struct TIsoLanguageInfo {
  uint16_t language = 0;
};
using AttribFlags = uint32_t;
struct TData {
  std::vector<uint8_t> bytes;
};
struct TIsoName {
  uint32_t low = 0;
  uint32_t high = 0;
};
}  // namespace standin

#define SIGSLOT_VALUE_LIST(...)                                 \
  template class libbase::SigSlotBaseRef<__VA_ARGS__>;          \
  template class libbase::SigSlotBase<__VA_ARGS__>;             \
  template class libbase::SigSlotBase<void(__VA_ARGS__)>;       \
  template class libbase::Signal<__VA_ARGS__>;                  \
  template class libbase::Signal<void(__VA_ARGS__)>;            \
  template class libbase::Slot<__VA_ARGS__>;                    \
  template class libbase::Slot<void(__VA_ARGS__)>;

#define SIGSLOT_REFERENCE_LIST(...)                    \
  template class libbase::SigSlotBaseRef<__VA_ARGS__>; \
  template class libbase::SignalRef<__VA_ARGS__>;      \
  template class libbase::SlotRef<__VA_ARGS__>;

SIGSLOT_VALUE_LIST()
SIGSLOT_VALUE_LIST(bool)
SIGSLOT_VALUE_LIST(std::string, bool)
SIGSLOT_VALUE_LIST(unsigned int, unsigned int, unsigned int, bool)
SIGSLOT_VALUE_LIST(unsigned short)
SIGSLOT_VALUE_LIST(int)
SIGSLOT_VALUE_LIST(unsigned int)
SIGSLOT_VALUE_LIST(std::string)
SIGSLOT_VALUE_LIST(standin::SelectState)
SIGSLOT_VALUE_LIST(int, std::string)
SIGSLOT_VALUE_LIST(std::string, standin::DumpFormat)
SIGSLOT_VALUE_LIST(standin::BitArray)
SIGSLOT_VALUE_LIST(standin::TStringList)
SIGSLOT_VALUE_LIST(int, bool)
SIGSLOT_VALUE_LIST(standin::TState)
SIGSLOT_VALUE_LIST(standin::TAuxEvent, unsigned short, unsigned short)
SIGSLOT_VALUE_LIST(standin::Orientation)
SIGSLOT_VALUE_LIST(unsigned int, unsigned int, unsigned int)

SIGSLOT_REFERENCE_LIST(standin::CommandForwarder const&)
SIGSLOT_REFERENCE_LIST(standin::TIsoLanguageInfo const&, standin::AttribFlags)
SIGSLOT_REFERENCE_LIST(std::string const&)
SIGSLOT_REFERENCE_LIST(standin::TData const&)
SIGSLOT_REFERENCE_LIST(standin::TIsoName const&, unsigned short, standin::TIsoName&)
SIGSLOT_REFERENCE_LIST(standin::TIsoName const&, unsigned short&)
SIGSLOT_REFERENCE_LIST(unsigned short, standin::TIsoName&)

TEST_SUITE("sigslot") {
  TEST_CASE("both spellings of an argument list link to each other") {
    bool received = false;
    libbase::Signal<void(bool)> enabled;
    libbase::Slot<bool> follower([&](bool value) { received = value; });
    REQUIRE(enabled.connect(&follower));
    enabled.emit(true);
    CHECK(received);

    standin::BitArray got;
    libbase::Signal<standin::BitArray> sections;
    libbase::Slot<void(standin::BitArray)> sender([&](standin::BitArray bits) { got = bits; });
    REQUIRE(sections.connect(&sender, 0, nullptr));
    sections.emit(standin::BitArray{{1, 0, 1}});
    CHECK(got.bits == std::vector<uint8_t>{1, 0, 1});

    const standin::CommandForwarder* gone = nullptr;
    libbase::SignalRef<standin::CommandForwarder const&> destroyed;
    libbase::SlotRef<standin::CommandForwarder const&> remove([&](const standin::CommandForwarder& f) { gone = &f; });
    REQUIRE(destroyed.connect(&remove));
    standin::CommandForwarder forwarder;
    destroyed.emit(forwarder);
    CHECK(gone == &forwarder);
  }
}
