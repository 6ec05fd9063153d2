/*
 * Turns the challenge's JSON text into name and URL pairs: it parses the text, follows one fixed
 * path to the policies and picks one language entry per policy. No failure is reported; unusable
 * input gives an empty list, while an unusable policy is skipped alone. The helpers pass pointers
 * into the parsed document, so the strings are copied into the result before it goes away.
 */
#include "core/account/registration_terms.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::account {
namespace {

using nlohmann::json;

// The language entry of one policy: "en" when present (whatever it is), else the first member
// that is an object.
const json* terms_policy_link(const json& policy) {
  if (!policy.is_object())
    return nullptr;
  // Once "en" exists no other language is tried, so an incomplete English entry drops the policy.
  if (const auto english = policy.find("en"); english != policy.end())
    return &*english;
  // Members come in key order: {"version":"1","zh":{}} passes over the text and yields "zh".
  for (const auto& [key, entry] : policy.items()) {
    if (entry.is_object())
      return &entry;
  }
  return nullptr;
}

const std::string* text_member(const json& entry, const char* key) {
  if (!entry.is_object())
    return nullptr;
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                    : nullptr;
}

}  // namespace

std::vector<std::array<std::string, 2>> registration_terms(
    const std::optional<std::string>& params_json) {
  // Malformed text becomes a discarded value here instead of an exception.
  const json params = json::parse(params_json.value_or("{}"), nullptr, /*allow_exceptions=*/false);
  std::vector<std::array<std::string, 2>> terms;
  if (params.is_discarded())
    return terms;
  const json::json_pointer pointer("/m.login.terms/policies");
  if (!params.contains(pointer))
    return terms;
  const json& policies = params.at(pointer);
  if (!policies.is_object())
    return terms;
  for (const auto& [key, policy] : policies.items()) {
    const json* entry = terms_policy_link(policy);
    const std::string* name = entry ? text_member(*entry, "name") : nullptr;
    const std::string* url = entry ? text_member(*entry, "url") : nullptr;
    if (name && url)
      terms.push_back({*name, *url});
  }
  return terms;
}

}  // namespace halvorsine::account
