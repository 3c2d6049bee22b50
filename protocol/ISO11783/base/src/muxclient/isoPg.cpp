// Constructors of the parameter group record.
#include "protocol/ISO11783/base/src/muxclient/isoPg.h"

TIsoPg::TIsoPg(uint32_t pgn_, const std::vector<uint8_t>& data_, uint16_t source_, uint16_t destination_,
               uint8_t status_)
    : TIsoPg(kDefaultPriority, pgn_, data_, source_, destination_, status_) {}

TIsoPg::TIsoPg(uint8_t priority_, uint32_t pgn_, const std::vector<uint8_t>& data_, uint16_t source_,
               uint16_t destination_, uint8_t status_)
    : priority(priority_), source(source_), destination(destination_), pgn(pgn_), data(data_), status(status_) {}
