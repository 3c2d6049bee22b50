// Benchmark of the ISO strings and the language file: UTF-8 into the best code page, wide-text conversion, and reading a full language file from memory.
// link: objpool base linuxbase rtkernel
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/ISO11783/objpool/src/language/xlateReader.h"
#include "protocol/ISO11783/objpool/src/strings/isoStrings.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A language file with 420 texts of about 120 bytes each, Latin 1.
std::string languageFile() {
  std::string texts;
  for (int slot = 1; slot <= 420; ++slot) {
    std::string text = "Text " + std::to_string(slot) + ": D\xFCsen, Gest\xE4nge und Teilbreiten ";
    while (text.size() < 120) text += "abcdefghij";
    texts += text;
    texts.push_back('\0');
  }
  return "<?xml version=\"1.0\"?><FILE><HEADER><CONTENTS>Velmora ISOBUS Language File</CONTENTS></HEADER>"
         "<LANGUAGE><FONT_TYPE>0</FONT_TYPE><COUNT>420</COUNT><UNICODE_COUNT>0</UNICODE_COUNT><REVISION><MAJOR>1"
         "</MAJOR><MINOR>1</MINOR><XLATE>1</XLATE><TIME>2024-05-14 10:30:00</TIME></REVISION><APPLICATION>"
         "<IMPLEMENT_NAME>Velmora Pulsara PX7720</IMPLEMENT_NAME><SYSTEM_DESCRIPTION>Velmora ISOBUS system"
         "</SYSTEM_DESCRIPTION></APPLICATION></LANGUAGE><TEXT>" +
         texts + "</TEXT></FILE>";
}

}  // namespace

int main() {
  // Mixed texts: Latin, Greek, Cyrillic and a mix that needs the wide form.
  const std::vector<std::string> texts = {"Target rate 120 l/ha", "D\xC3\xBCsendruck \xE2\x82\xAC", "\xCE\xA0\xCE\xAF\xCE\xB5\xCF\x83\xCE\xB7 bar",
                                          "\xD0\x94\xD0\xB0\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xB8\xD0\xB5", "\xCE\xA9 \xD0\xAF mix"};
  const int rounds = 200000;
  size_t bytes = 0;
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::string out;
    isostrFromUtf8Best(out, texts[i % texts.size()], 4, 0);
    bytes += out.size();
  }
  double elapsed = seconds(start);
  std::printf("isostr_utf8_best: %.0f texts/s\n", rounds / elapsed);

  std::vector<uint16_t> units(64);
  uint8_t back[64];
  const uint8_t latin[] = "D\xFCsendruck und Gest\xE4nge, Teilbreite 12";
  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    isostrToWide(units.data(), units.size(), latin, 1);
    isostrFromWide(back, sizeof back, units.data(), 1, false);
    bytes += back[0];
  }
  elapsed = seconds(start);
  std::printf("isostr_wide_round_trip: %.0f texts/s\n", rounds / elapsed);

  const std::string file = languageFile();
  TIsoFontSupport support;
  const int loads = 2000;
  start = Clock::now();
  for (int i = 0; i < loads; ++i) {
    TXlateHeader header;
    if (!xlateParseHeader(file.data(), file.size(), support, header)) return 1;
    TXlateTexts block;
    size_t at = header.textBegin;
    block.Load([&](uint8_t* out, uint32_t count) {
      std::memcpy(out, file.data() + at, count);
      at += count;
      return true;
    }, header.TextLength());
    bytes += block.TextCount();
  }
  elapsed = seconds(start);
  std::printf("xlate_file_%zu_bytes: %.1f us\n", file.size(), elapsed / loads * 1e6);
  std::printf("checksum: %zu bytes\n", bytes);
  return 0;
}
