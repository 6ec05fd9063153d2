#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "core/records/mentions_input.hpp"
#include "core/records/message_kind.hpp"

// The contents of the messages the user sends, built exactly as they go to the server. Texts
// are taken as they are: nothing is trimmed, checked or sanitised here.
namespace halvorsine::sending {

// `msgtype` and `body`; `format` and the rendered `formatted_body` only when the text holds
// Markdown syntax.
nlohmann::json markdown_text_content(records::MessageKind kind, std::string_view body);

// `msgtype`, `body` and the given HTML (even an empty one) as `formatted_body`.
nlohmann::json html_content(records::MessageKind kind, std::string_view body,
                            std::string_view html);

// The `m.mentions` object: the valid user ids once each, in ascending order (invalid ones left
// out), under `user_ids` only when there is one; `room` only when true.
nlohmann::json mentions_from_input(const records::MentionsInput& input);

// An `m.sticker` content: `body`, an empty `info` and `url` as given.
nlohmann::json sticker_content(std::string_view body, std::string_view url);

// An `m.location` message at `now_ms`, with its extensible-event blocks; the description only
// when given.
nlohmann::json location_content(std::string_view body, std::string_view geo_uri,
                                const std::optional<std::string_view>& description,
                                std::int64_t now_ms);

}  // namespace halvorsine::sending
