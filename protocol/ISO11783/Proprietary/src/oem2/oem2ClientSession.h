// What one OEM controller has set up at the OEM2 server and still wants from it: the last message
// of each setting it sent (a multi-part set as all its parts) and each repeating request it made,
// in the order of their last arrival. Given to the server again in that order, they leave it as
// the controller's own messages left it, which is how a session outlives the server's client
// time-out and its program's restart: the protocol has no message to ask the controller again.
//
// The rules of what a message adds, replaces or ends are the only place that knows which messages
// make up a session; a session read back from a file is rebuilt through them and so checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IsoFriendly {

class TClientSession {
public:
  using TMessage = std::vector<uint8_t>;

  // One setting or request: its key names what a later message of the same kind replaces.
  struct TEntry {
    uint16_t key = 0;
    bool request = false;  // a repeating request rather than a setting
    std::vector<TMessage> messages;
    bool operator==(const TEntry& other) const {
      return key == other.key && request == other.request && messages == other.messages;
    }
  };

  // The largest message kept (the protocol's are single frames), the most parts of a set (a boom
  // configuration of 255 sections, each with an exception, takes 129), and the most entries: each
  // setting and request once, the section states in their six parts of 48 sections.
  static constexpr std::size_t kMaxMessageBytes = 64;
  static constexpr std::size_t kMaxSetParts = 160;
  static constexpr std::size_t kMaxEntries = 48;

  // A message the server accepted from its client. True when the session changed: a setting or
  // repeating request added or replaced (moved to the end), a set completed, or a request ended
  // (type off, once or undefined). Any other message, a part outside its set, a set whose last
  // part has not come yet and an unchanged entry already last change nothing. A setting or set
  // too large to keep ends its entry, so that no older value of it outlives it.
  bool note(const TMessage& message);

  // The key of the entry the message belongs to (the first part's for a set); false for a message
  // of no session.
  static bool keyOf(const TMessage& message, uint16_t& key);

  const std::vector<TEntry>& entries() const { return m_entries; }
  // Every message of every entry, in the order to give them again.
  std::vector<TMessage> messages() const;
  bool empty() const { return m_entries.empty(); }
  // No set is half received.
  bool settled() const { return m_pending.empty(); }
  void clear();

  // The session that the messages, noted in order, make, when they make exactly that session:
  // each message kept, every set complete, nothing noted twice. False otherwise (out is cleared).
  static bool fromMessages(const std::vector<TMessage>& messages, TClientSession& out);

  bool operator==(const TClientSession& other) const { return m_entries == other.m_entries; }
  bool operator!=(const TClientSession& other) const { return !(*this == other); }

private:
  struct TPending {
    uint16_t key = 0;
    std::vector<TMessage> messages;
    bool tooLarge = false;
  };

  bool commit(uint16_t key, bool request, std::vector<TMessage> messages);
  bool erase(uint16_t key);
  TPending* pending(uint16_t key);
  void dropPending(uint16_t key);
  bool startSet(uint16_t key, const TMessage& message, bool complete);
  bool continueSet(uint16_t key, const TMessage& message, bool complete);

  std::vector<TEntry> m_entries;
  std::vector<TPending> m_pending;
};

}  // namespace IsoFriendly
