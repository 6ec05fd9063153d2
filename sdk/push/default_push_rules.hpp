#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace halvorsine::sdk::push {

// The Matrix standard's server-default global rule set for `user_id` (the `global` object of
// `m.push_rules`: override, content and underride lists), as a homeserver gives a new account.
nlohmann::json default_push_rules(std::string_view user_id);

}  // namespace halvorsine::sdk::push
