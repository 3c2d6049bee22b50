// The pool transfers' reports: each tied to its transfer by the VT, the length and the digest of the bytes, and a watchdog for a report that never comes.
//
// A report can be lost on its way (the client's receive queue full, the link to the daemon
// reopened), and one of a transfer given up at a new connection can still arrive during the
// next one. So a report counts only for the transfer it names, a given-up transfer's report is
// dropped once, and a given-up transfer is forgotten when it would have ended at the latest.
// The running transfer has the same limit: when its report has not come by then, the transfer
// ends as failed and goes again, as a failed transfer does, and is given up too: its report may
// still come, late, and the repetition (the same bytes to the same VT) must not take it for its
// own. Reports of one VT come in the order of their transfers, so the first report after a
// given-up transfer is its report; when that one was lost, the repetition's own report is taken
// instead, and the repetition, given up in turn, leaves no mark: else every repetition would
// lose its report to the one before it. The same holds for a transfer given up at a new
// connection after such a mark took a report while it ran.
//
// A daemon that goes takes the reports of the transfers handed to it with it: once the link to
// it has ended, no mark is kept for them, else the first transfer after its return would give
// its report to a transfer that no longer exists and wait for its watchdog.
#include <algorithm>

#include "base/src/debuglog/cdebug.h"
#include "platform/linux/base/src/util/md5.h"
#include "protocol/ISO11783/ecu/src/conmanws/conmanwsIsobusMux.h"
#include "protocol/ISO11783/ecu/src/op_ctrl/op_ctrlState.h"

using namespace opctrl;

namespace {

// The longest a transfer may take: a start-up allowance and a rate far below what a busy
// 250 kbit/s bus carries with the transport protocol's pauses.
constexpr uint32_t kTransferAllowanceS = 10;
constexpr uint32_t kTransferBytesPerS = 2000;

uint32_t allowanceS(uint32_t length) { return kTransferAllowanceS + length / kTransferBytesPerS; }

TTransferMark markOf(uint16_t vt, const uint8_t* bytes, uint32_t length) {
  TTransferMark mark;
  mark.vt = vt;
  mark.length = length;
  MD5 md5(bytes, length);
  mark.digest = md5.hexdigest();
  mark.secondsLeft = allowanceS(length);
  return mark;
}

bool sameTransfer(const TTransferMark& a, const TTransferMark& b) {
  return a.vt == b.vt && a.length == b.length && a.digest == b.digest;
}

}  // namespace

void opctrl::watchTransfer(const uint8_t* bytes, uint32_t length) {
  state().running = markOf(conmanwsIsobusMux::conmanwsGetVtAddress(kWs, nullptr), bytes, length);
}

bool opctrl::daemonGone() {
  conmanwsIsobusMux::TWsmLink* link = conmanwsIsobusMux::conmanwsGetClient(kWs);
  return link == nullptr || !link->isRegistered();
}

void opctrl::forgetTransfer() {
  TModule& m = state();
  const bool gone = (!m.abandoned.empty() || !m.running.digest.empty()) && daemonGone();
  if (gone || m.running.daemonGone) {
    m.abandoned.clear();
  } else if (anyFlag(OPCTRL_SF_SENDING_MASK) && !m.running.digest.empty() && !m.running.earlierTookReport) {
    m.abandoned.push_back(m.running);
  }
  m.running = TTransferMark();
  m.pendingDigest.clear();
  m.pendingDigestName.clear();
}

void opctrl::endTransfer() { state().running = TTransferMark(); }

void opctrl::transferTick() {
  TModule& m = state();
  if ((!m.abandoned.empty() || !m.running.digest.empty()) && daemonGone()) {
    if (!m.abandoned.empty())
      CDEBUG_LOG(LEV_DEBUG, kCategory, "The link to the daemon ended: no report of a given-up transfer can come");
    m.abandoned.clear();
    m.running.daemonGone = !m.running.digest.empty();
  }
  if (m.retryWaitS != 0 && --m.retryWaitS == 0) UploadPool();
  for (TTransferMark& mark : m.abandoned) --mark.secondsLeft;
  m.abandoned.erase(std::remove_if(m.abandoned.begin(), m.abandoned.end(),
                                   [](const TTransferMark& mark) { return mark.secondsLeft == 0; }),
                    m.abandoned.end());
  if (!anyFlag(OPCTRL_SF_SENDING_MASK) || m.running.digest.empty() || --m.running.secondsLeft != 0) return;
  CDEBUG_LOGF(LEV_WARNING, kCategory, "No report of the pool transfer of %u bytes: it counts as failed",
              m.running.length);
  if (!m.running.earlierTookReport && !m.running.daemonGone) {
    // Its report, should it still come, has as long again.
    TTransferMark given = m.running;
    given.secondsLeft = allowanceS(given.length);
    m.abandoned.push_back(given);
  }
  endTransfer();
  op_ctrlObjPoolTxDone(false);
}

void op_ctrlObjPoolTxReport(uint16_t receiverEcuId, uint32_t length, const uint8_t* data, bool success) {
  TModule& m = state();
  if (data == nullptr) return;
  TTransferMark report = markOf(receiverEcuId, data, length);
  const auto earlier = std::find_if(m.abandoned.begin(), m.abandoned.end(),
                                    [&](const TTransferMark& mark) { return sameTransfer(mark, report); });
  if (earlier != m.abandoned.end()) {
    m.abandoned.erase(earlier);
    if (anyFlag(OPCTRL_SF_SENDING_MASK) && sameTransfer(report, m.running)) m.running.earlierTookReport = true;
    CDEBUG_LOG(LEV_DEBUG, kCategory, "Report of a transfer given up earlier dropped");
    return;
  }
  if (!anyFlag(OPCTRL_SF_SENDING_MASK) || !sameTransfer(report, m.running)) {
    CDEBUG_LOGF(LEV_DEBUG, kCategory, "Transfer report for VT %u without a transfer to it dropped", receiverEcuId);
    return;
  }
  op_ctrlObjPoolTxDone(success);
}
