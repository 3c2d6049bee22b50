// Device-information files: who this terminal is (item and serial number, OEM name, ISO 11783
// manufacturer code and ECU identity), read from "@vl_info.xml", "wr_info.xml" and
// "oem_info.xml", the OEM file taking precedence for the ISO 11783 identity.
#pragma once

#include <cstdint>

// Largest information file that is read; bigger files count as unreadable.
constexpr uint32_t VLINFO_MAX_FILE_SIZE = 32767;

// The folder of the information files; null or empty searches the candidate folders.
// False only when the folder cannot be stored.
bool vlinfoSetFilepath(const char* folder);
// Reads the three files; true when the device information is valid.
bool vlinfoInit();

const char* vlinfoGetItemNumber();
bool vlinfoGetItemNumberCopy(char* buffer, uint16_t size);
uint32_t vlinfoGetSerialNumber();
uint32_t vlinfoGetSerialNumberHigh();
const char* vlinfoGetSerialNumberString();
uint32_t vlinfoGetHalvixId();
const char* vlinfoGetOemNameText();
// Copies the OEM name (or "---" when there is none); true when a name was found.
bool vlinfoGetOemName(char* buffer, uint16_t size);
uint16_t vlinfoGetManufacturerCode();
uint32_t vlinfoGetEcuId();
void vlinfoDump();

// The maker's own ISO 11783 manufacturer code, used when no valid file names one.
uint16_t vlinfoOwnManufacturerCode();
