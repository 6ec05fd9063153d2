#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvorsine::sdk::send_queue {

// Where an outgoing event stands. `sending` covers both "waiting its turn" and "on the wire";
// `sent` means the server accepted it and answered its event id; `failed` means the server
// refused it (the room's queue stops there until the entry is retried or dropped).
enum class SendState { sending, sent, failed };

// An event of the send queue as a timeline shows it before the server's copy arrives: one
// per queued, failed or just-sent event, in the order the room's queue sends them. A snapshot.
struct LocalEcho {
  std::string transaction_id;
  std::string room_id;
  std::string event_type;
  std::string content;            // the content's JSON text, exactly as it is sent
  std::int64_t queued_at_ms = 0;  // when it was queued, milliseconds since the Unix epoch
  SendState state = SendState::sending;
  std::optional<std::string> event_id;  // `sent` only: the id the server gave the event
  std::optional<std::string> error;     // `failed` only: why, for people
  std::optional<std::string> errcode;   // `failed` only: the server's Matrix error code, if any
  // Whether `SendQueue::retry` can send it again: true for every entry that is not `sent`.
  bool can_retry = true;

  friend bool operator==(const LocalEcho&, const LocalEcho&) = default;
};

}  // namespace halvorsine::sdk::send_queue
