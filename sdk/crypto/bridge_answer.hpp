#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::crypto {

// The JSON of an encryption-bridge call's answer; a failed call or malformed JSON is an error.
Expected<nlohmann::json, Error> parse_bridge_answer(const Expected<std::string, Error>& text);

}  // namespace halvorsine::sdk::crypto
