#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/records/json_value.hpp"

// Per-element readers over lists of raw events and identifiers: each gives a value or none, and
// callers keep the values in order and drop the nones.
namespace halvorsine::timeline {

// The event parsed; none when the text is not JSON.
std::optional<records::JsonValue> raw_json_value(std::string_view raw_event);

// The event id of a message, sticker or encrypted event that `user_id` sent and that is not
// redacted.
std::optional<std::string> user_message_event_id(std::string_view raw_event,
                                                 std::string_view user_id);

// (state key, content) of a state event whose content is a non-empty object; the state key is
// empty when missing.
std::optional<std::pair<std::string, records::JsonValue>> state_key_and_content(
    const records::JsonValue& event);

// The text when it is a valid server name of at most 261 characters.
std::optional<std::string> via_server_name(std::string_view text);

// The "type" of a raw account-data event.
std::optional<std::string> account_data_type_of(std::string_view raw_event);

// An entry of two texts and a number, kept when `listed` holds no equal entry.
using ListedEntry = std::tuple<std::string, std::string, std::uint64_t>;
std::optional<ListedEntry> not_listed_entry(const ListedEntry& entry,
                                            const std::vector<ListedEntry>& listed);

}  // namespace halvorsine::timeline
