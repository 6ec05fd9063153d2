/*
 * Checks one stage's authentication data and rebuilds it as a new JSON object. `read` settles the
 * type and the session first, then hands a standard stage to `read_stage_members`, whose helpers
 * copy the members that stage needs and drop the others. Each helper returns a problem text or
 * nothing, and the first problem ends the reading. The finished object is held as shared const
 * JSON, so copies of a `UiaAuthData` refer to the same one.
 */
#include "sdk/api/uia_auth_data.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "sdk/api/client_secret.hpp"

namespace halvorsine::sdk::api {
namespace {

using nlohmann::json;

// A problem with the data, or none.
using Problem = std::optional<std::string>;

// Copies the text member `key` of `from` into `to`; a problem when it is missing or no text.
Problem copy_text(const json& from, json& to, const std::string& key, bool required = true) {
  // A null counts as absent only for an optional member, which is then left out of `to`. A
  // required member that is null goes on to the type check and is reported as "not a text". An
  // empty text passes.
  const auto found = from.find(key);
  if (found == from.end() || (!required && found->is_null()))
    return required ? Problem("missing field `" + key + "`") : std::nullopt;
  if (!found->is_string())
    return "`" + key + "` is not a text";
  to[key] = *found;
  return std::nullopt;
}

Problem read_password(const json& from, json& to) {
  const auto identifier = from.find("identifier");
  if (identifier == from.end())
    return "missing field `identifier`";
  if (!identifier->is_object() || !identifier->contains("type") ||
      !identifier->at("type").is_string())
    return "`identifier` is not an identifier object with a `type`";
  // Only the identifier's `type` has been checked; its other members, such as `user`, are copied
  // along as they came.
  to["identifier"] = *identifier;
  return copy_text(from, to, "password");
}

Problem read_threepid_creds(const json& from, json& to) {
  const auto creds = from.find("threepid_creds");
  if (creds == from.end())
    return "missing field `threepid_creds`";
  if (!creds->is_object())
    return "`threepid_creds` is not an object";
  // Built apart from `to`, so that only the four members named below go on and anything else in
  // `threepid_creds` is dropped.
  json out = json::object();
  for (const auto& [key, required] :
       std::array<std::pair<const char*, bool>, 4>{{{"sid", true},
                                                    {"client_secret", true},
                                                    {"id_server", false},
                                                    {"id_access_token", false}}}) {
    if (auto problem = copy_text(*creds, out, key, required))
      return problem;
  }
  // `at` and `get_ref` cannot throw here, because the loop has already returned unless
  // `client_secret` is present and a text.
  if (!is_client_secret(out.at("client_secret").get_ref<const std::string&>()))
    return "`client_secret` is malformed: " + std::string(kClientSecretRule);
  to["threepid_creds"] = std::move(out);
  return std::nullopt;
}

// Whether the client-server API defines the stage `type`.
bool is_standard(const std::string& type) {
  // This list decides how strictly a stage is read. A type listed here without a branch in
  // `read_stage_members` keeps only `type` and `session`, while a type that is not listed is
  // passed on with its own members unchecked.
  static const std::array<std::string_view, 9> kStages = {"m.login.password",
                                                          "m.login.recaptcha",
                                                          "m.login.email.identity",
                                                          "m.login.msisdn",
                                                          "m.login.dummy",
                                                          "m.login.registration_token",
                                                          "m.login.terms",
                                                          "org.matrix.cross_signing_reset",
                                                          "m.oauth"};
  return std::find(kStages.begin(), kStages.end(), type) != kStages.end();
}

// Copies the members of the standard stage `type` from `from` into `to`.
Problem read_stage_members(const std::string& type, const json& from, json& to) {
  if (type == "m.login.password")
    return read_password(from, to);
  if (type == "m.login.recaptcha")
    return copy_text(from, to, "response");
  if (type == "m.login.email.identity" || type == "m.login.msisdn")
    return read_threepid_creds(from, to);
  if (type == "m.login.registration_token")
    return copy_text(from, to, "token");
  return std::nullopt;  // the other standard stages carry nothing of their own
}

}  // namespace

Expected<UiaAuthData, std::string> UiaAuthData::read(nlohmann::json value) {
  if (!value.is_object())
    return unexpected(std::string("authentication data is not an object"));
  const auto type_member = value.find("type");
  if (type_member == value.end())
    return unexpected(std::string("missing field `type`"));
  if (!type_member->is_string())
    return unexpected(std::string("`type` is not a text"));
  const std::string type = *type_member;

  json out = json::object();
  out["type"] = type;
  if (auto problem = copy_text(value, out, "session", /*required=*/false))
    return unexpected(std::move(*problem));
  if (is_standard(type)) {
    if (auto problem = read_stage_members(type, value, out))
      return unexpected(std::move(*problem));
  } else {
    // A stage of the server's own: kept with every member it has.
    for (auto& [key, member] : value.items()) {
      // `session` is excluded by name because a null one was left out of `out`, so `contains`
      // alone would let it back in. `type` is already in `out` and stays as it was read.
      if (key != "session" && !out.contains(key))
        out[key] = std::move(member);
    }
  }
  return UiaAuthData(type, std::make_shared<const json>(std::move(out)));
}

UiaAuthData UiaAuthData::fallback_acknowledgement(std::string session) {
  // The empty type is what marks an acknowledgement; `operator<<` recognises it by that.
  return UiaAuthData({}, std::make_shared<const json>(json{{"session", std::move(session)}}));
}

std::ostream& operator<<(std::ostream& out, const UiaAuthData& auth) {
  if (auth.type().empty())
    return out << "fallback acknowledgement";
  return out << "authentication stage " << auth.type();
}

}  // namespace halvorsine::sdk::api
