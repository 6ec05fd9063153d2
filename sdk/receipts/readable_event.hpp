#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace halvorsine::sdk::receipts {

// The event id of an event that a read marker may stand on: a message, a sticker, an encrypted
// event or a poll start, not redacted, with a valid event id; a thread reply only when
// `thread_replies` is true. None for every other event.
std::optional<std::string> readable_event_id(const nlohmann::json& event, bool thread_replies);

// The event id of any event that has a valid one.
std::optional<std::string> any_event_id(const nlohmann::json& event);

}  // namespace halvorsine::sdk::receipts
