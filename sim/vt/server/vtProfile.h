// What the test VT is: version, screen, soft keys, colours, fonts, memory, hardware, NAME and software text, from defaults, a profile file and options.
#pragma once

#include <cstdint>
#include <string>

namespace SimVt {

struct TVtLanguage {
  char code[2] = {'e', 'n'};
  uint8_t decimalSymbol = 1;  // 0 comma, 1 point
  uint8_t timeFormat = 0;     // 0 24 h, 1 12 h
  uint8_t dateFormat = 0;     // 0 ddmmyyyy ...
  uint8_t distance = 0, area = 0, volume = 0, mass = 0;  // 0 metric, 1 imperial, 2 US
  uint8_t temperature = 0, pressure = 0, force = 0, unitSystem = 0;
};

struct TVtProfile {
  uint8_t version = 4;            // 2 to 6
  uint16_t maskWidth = 480;       // data-mask pixels
  uint16_t maskHeight = 480;
  uint16_t screenWidth = 0;       // the whole screen's pixels, 0: as large as mask and keys need
  uint16_t screenHeight = 0;
  uint8_t softKeyWidth = 60;      // soft-key designator pixels
  uint8_t softKeyHeight = 32;
  uint8_t physicalSoftKeys = 6;
  uint8_t virtualSoftKeys = 64;
  uint8_t navigationSoftKeys = 0;
  uint8_t graphicType = 2;        // 0 monochrome, 1 16 colours, 2 256 colours
  uint8_t smallFonts = 0xFF;      // Get Text Font Data bytes 5 to 7
  uint8_t largeFonts = 0x7F;
  uint8_t fontStyles = 0x03;
  uint8_t hardware = 0x0F;        // bit 0 touch screen, bit 1 pointing device, bits 2-3 audio
  uint8_t bootTime = 0xFF;
  uint8_t maskBackground = 1;     // Get Window Mask Data
  uint8_t keyBackground = 7;
  uint32_t memory = 4u * 1024u * 1024u;  // volatile pool memory in bytes
  uint16_t manufacturer = 0xFFFF;  // 0xFFFF: the system's own manufacturer code
  uint32_t identity = 1;
  uint8_t address = 0x26;
  std::string software;           // software-identification text ("" none)
  bool strictChildren = true;     // child lists by each parent's own rule
  TVtLanguage language;
};

// One setting by its profile key ("version", "mask", "softkey", "graphic" ...); false with the
// reason when the key is unknown or the value out of range.
bool setProfileValue(TVtProfile& profile, const std::string& key, const std::string& value, std::string& error);
// A profile file: one "key value" or "key = value" per line, '#' starts a comment.
bool loadProfile(TVtProfile& profile, const std::string& path, std::string& error);
// The keys and what they take, for the usage text.
const char* profileKeysHelp();

// Language settings from "en" or "de decimal=comma units=imperial time=12 date=1 ..."; false on error.
bool parseLanguage(TVtLanguage& language, const std::string& text, std::string& error);

}  // namespace SimVt
