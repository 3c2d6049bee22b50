// The way up from the data link to network management's receive mailbox, which keeps each
// source's messages in the order of its frames across the link's two paths.
//
// Single frames go from the receive task straight into the mailbox, as long as nothing of their
// source is still on its way up: neither a frame that the transport path has not finished with
// (the last packet of a transfer, whose acknowledgement the sender may follow at once with a
// single frame) nor a message waiting here. Otherwise they queue here, behind what the transport
// path makes of their source's earlier frames. What the transport path hands up (reassembled
// messages, progress reports) always queues here and never waits, so that a reader that is
// behind holds back neither the transport's answers on the bus nor its other sessions. One task
// moves the queue into the mailbox, waiting while the mailbox is full; a source whose next
// message must still wait holds back no other source.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "protocol/ISO11783/base/src/buffers/isoMsg.h"
#include "sw_drv/RTkernel/linux/src/rtkernel.h"

// Messages that may wait here before the transport path takes on no new transfer: as many as
// the receive mailbox holds.
constexpr size_t DATALINK_HANDUP_ROOM = 100;

class TLinkHandUp {
public:
  explicit TLinkHandUp(TRtkMailbox receive, size_t room = DATALINK_HANDUP_ROOM) : m_receive(receive), m_room(room) {}
  TLinkHandUp(const TLinkHandUp&) = delete;
  TLinkHandUp& operator=(const TLinkHandUp&) = delete;
  // Frees what still waits (the task has ended).
  ~TLinkHandUp();

  // The receive task put a frame of that source into the transport path's input; the transport
  // path is done with one of them, after it handed up what that frame completed.
  void inputTaken(uint8_t source);
  void inputDone(uint8_t source);
  // The receive task: a single-frame message (ownership passes). Waits while the mailbox is full,
  // or while this queue is at its room; false once closed, the message still the caller's.
  bool single(IsoMsgHandle message);
  // The transport path: a reassembled message or a progress report (ownership passes); never
  // waits. It goes before the single frames of its source that came after the frame it was made of.
  void transported(IsoMsgHandle message);
  // Fewer messages than the room wait here: the transport path may take on another transfer.
  bool room();

  // The hand-up task: until close().
  void run();
  // Wakes the task and the receive task; later messages are freed.
  void close();

private:
  struct TItem {
    IsoMsgHandle message;
    uint8_t source;
    bool gated;     // a single frame that came while its source had input in the transport path
    uint32_t gate;  // the inputs of its source taken before it: it waits until all of them are done
  };
  // A single frame whose source's earlier input is not done yet.
  bool waitsForInput(const TItem& item) const {
    return item.gated && static_cast<int32_t>(m_inputDone[item.source] - item.gate) < 0;
  }
  // The first message that may go now: none of its source waits before it. end() when none.
  std::deque<TItem>::iterator next();

  TRtkMailbox m_receive;
  const size_t m_room;
  std::mutex m_lock;
  std::condition_variable m_changed;  // the task: a message came, an input was done, closed
  std::condition_variable m_freed;    // the receive task: room here, closed
  std::deque<TItem> m_items;
  uint32_t m_inputTaken[256] = {};
  uint32_t m_inputDone[256] = {};
  uint32_t m_waiting[256] = {};  // messages of each source here or on their way into the mailbox
  bool m_closed = false;
};
