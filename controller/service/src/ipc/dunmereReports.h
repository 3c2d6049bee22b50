// The payloads of the Dunmere reports that the server builds from the service's values alone,
// each read through the handler at the moment of sending.
#pragma once

#include <cstdint>

#include "controller/service/src/ipc/dunmereHandler.h"
#include "platform/linux/base/src/sockets/libbaseData.h"

namespace Dunmere {

// A report whose every field comes from the handler (1013 and the reports of data handed over
// by the caller, 1123, 1145, 1157, 1163 and 1193 to 1197, are not).
bool isHandlerReport(uint16_t id);
// A report that carries a boom in its first byte and goes once per boom for boom -1.
bool isPerBoomReport(uint16_t id);

// The payload of a handler report for the boom (ignored by service-wide reports); each field is
// read by its own handler call, cut to the low bits of its width. Empty for other numbers.
libbase::TData encodeReport(DunmereHandler& handler, uint16_t id, uint8_t boom);

}  // namespace Dunmere
