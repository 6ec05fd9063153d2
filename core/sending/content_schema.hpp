#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sending {

// Checks a content the page composed against what its event type requires, for the types this
// program knows (messages, stickers, reactions, redactions, polls); other types take any JSON
// object. Every content must be a JSON object. The error says what is wrong.
Expected<Unit, std::string> check_content(std::string_view event_type,
                                          const nlohmann::json& content);

}  // namespace halvorsine::sending
