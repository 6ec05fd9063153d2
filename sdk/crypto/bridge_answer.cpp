/*
 * Parses without exceptions: a failed call's error passes through unchanged, and a discarded value
 * becomes a local error that does not quote the text.
 */
#include "sdk/crypto/bridge_answer.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::crypto {

Expected<nlohmann::json, Error> parse_bridge_answer(const Expected<std::string, Error>& text) {
  if (!text)
    return unexpected(text.error());
  auto value = nlohmann::json::parse(*text, nullptr, false);
  if (value.is_discarded())
    return unexpected(Error::local("the encryption bridge answered malformed JSON"));
  return value;
}

}  // namespace halvorsine::sdk::crypto
