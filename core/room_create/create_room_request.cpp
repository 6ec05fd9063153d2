/*
 * Turns the options into one creation request, with no network access. Ids and the room version
 * are parsed as the request is filled in, and the first failure returns its error and drops the
 * half-built request. Initial state is appended in a fixed order: encryption, join rule, parent
 * link, voice-call state, then the caller's own events. Preset, alias, encryption and join rule
 * depend on whether the room is public; creation content and power levels are settled separately,
 * by the space, voice, federation and founder options.
 */
#include "core/room_create/create_room_request.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/rooms/directory_search.hpp"
#include "sdk/ids/room_version.hpp"

namespace halvorsine::room_create {
namespace {

using nlohmann::json;
using sdk::room_actions::CreateRoomRequest;
using sdk::room_actions::InitialStateEvent;
using sdk::room_actions::JsonContent;

constexpr const char* kVoiceCallState = "org.matrix.msc3401.call";
// Room version 12 is the first in which further creators (founders) hold unlimited power.
constexpr const char* kFoundersRoomVersion = "12";

JsonContent shared(json value) { return std::make_shared<const json>(std::move(value)); }

// The text under `key`, or empty when the object has none (or is no object).
std::string string_member(const json& object, const char* key) {
  // On a value that is no object `find` gives `end()` instead of throwing, so this one check
  // covers odd input too.
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A text with something left after removing white space at both ends, as given; else none.
std::optional<std::string> unless_blank(const std::optional<std::string>& text) {
  // The search-term helper is used only as a yes-or-no test; its result is dropped, so "  Team  "
  // comes back with its spaces.
  if (!text || !rooms::public_rooms_search_term(*text))
    return std::nullopt;
  return text;
}

// All or nothing: the first text that does not parse ends the call with its error. Order and
// duplicates are kept, and an empty list gives an empty vector.
Expected<std::vector<sdk::ids::UserId>, rpc::CoreError> parse_user_ids(
    const std::vector<std::string>& texts) {
  std::vector<sdk::ids::UserId> ids;
  ids.reserve(texts.size());
  for (const auto& text : texts) {
    auto id = client::parse_user_id(text);
    if (!id)
      return unexpected(std::move(id.error()));
    ids.push_back(std::move(*id));
  }
  return ids;
}

// The join rule a private room starts with; none leaves the preset's rule.
std::optional<json> join_rule_content(const records::CreateRoomOptions& options) {
  if (options.access == "knock")
    return json{{"join_rule", "knock"}};
  // A restricted rule has to name a space, so without a parent this falls through to none. The
  // nested braces make `allow` an array holding one object, the membership entry for the parent.
  if (options.access == "restricted" && options.parent_space_id)
    return json{{"join_rule", "restricted"},
                {"allow", json::array({{{"type", "m.room_membership"},
                                        {"room_id", *options.parent_space_id}}})}};
  return std::nullopt;
}

// The outer Expected reports a bad version, the inner optional says whether the request names one
// at all. A version given by the caller is used whether or not there are founders; the founders'
// default applies only when none is given.
Expected<std::optional<std::string>, rpc::CoreError> room_version(
    const records::CreateRoomOptions& options) {
  if (!options.room_version)
    return options.founders.empty() ? std::nullopt
                                    : std::optional<std::string>(kFoundersRoomVersion);
  auto version = sdk::ids::parse_room_version(*options.room_version);
  if (!version)
    return unexpected(rpc::CoreError::invalid_id(std::move(version.error())));
  return std::optional<std::string>(std::move(*version));
}

// Looks at the type alone, whatever the state key, so one such event from the caller is enough to
// keep the empty default from being added.
bool has_voice_call_state(const records::CreateRoomOptions& options) {
  for (const auto& event : options.initial_state) {
    if (string_member(*event, "type") == kVoiceCallState)
      return true;
  }
  return false;
}

// A caller's state event as the request carries it: its type, state key and content.
InitialStateEvent caller_event(const json& event) {
  // The content pointer starts as null and stays null for an event without `content`; no empty
  // object is put in its place.
  InitialStateEvent out{string_member(event, "type"), string_member(event, "state_key"), nullptr};
  if (const auto content = event.find("content"); content != event.end())
    out.content = shared(*content);
  return out;
}

}  // namespace

json megolm_encryption_content() {
  // The period is one week in milliseconds: 7 * 24 * 60 * 60 * 1000 = 604800000.
  return {{"algorithm", "m.megolm.v1.aes-sha2"},
          {"rotation_period_ms", 604800000},
          {"rotation_period_msgs", 100}};
}

json voice_room_power_levels(bool is_public) {
  // The 0 for the call member event is what opens the call to ordinary members: it is a state
  // event, and without its own entry it would need the default level for state, normally 50.
  json events = {{"m.room.name", 50},
                 {"m.room.avatar", 50},
                 {"m.room.canonical_alias", 50},
                 {"m.room.history_visibility", 100},
                 {"m.room.power_levels", 100},
                 {"m.room.encryption", 100},
                 {"m.room.server_acl", 100},
                 {"m.room.tombstone", 100},
                 {"org.matrix.msc3401.call.member", 0}};
  if (is_public)
    events["m.call.invite"] = 50;
  return {{"events", std::move(events)}};
}

Expected<CreateRoomRequest, rpc::CoreError> build_create_room_request(
    const records::CreateRoomOptions& options, const std::optional<std::string>& own_server) {
  CreateRoomRequest request;
  request.name = unless_blank(options.name);
  request.topic = unless_blank(options.topic);
  auto invite = parse_user_ids(options.invite);
  if (!invite)
    return unexpected(std::move(invite.error()));
  request.invite = std::move(*invite);

  if (options.is_public) {
    // A public room is readable by anyone who joins: it is never created encrypted, and its
    // join rule is the preset's.
    request.is_public = true;
    request.preset = "public_chat";
    request.room_alias_name = unless_blank(options.alias);
  } else {
    request.preset = "private_chat";
    // Only an explicit false leaves a private room unencrypted, and a space gets no encryption
    // event here.
    if (!options.is_space && options.encrypted != false)
      request.initial_state.push_back({"m.room.encryption", "", shared(megolm_encryption_content())});
    if (auto rule = join_rule_content(options))
      request.initial_state.push_back({"m.room.join_rules", "", shared(std::move(*rule))});
  }

  auto version = room_version(options);
  if (!version)
    return unexpected(std::move(version.error()));
  request.room_version = std::move(*version);

  if (options.parent_space_id) {
    // Parsed only as a test; the link below carries the original text as its state key. The join
    // rule above may already hold this text, which does no harm because an error here discards the
    // whole request.
    if (auto parent = client::parse_room_id(*options.parent_space_id); !parent)
      return unexpected(std::move(parent.error()));
    const json via = own_server ? json::array({*own_server}) : json::array();
    request.initial_state.push_back({"m.space.parent", *options.parent_space_id,
                                     shared({{"via", via}, {"canonical", true}})});
  }

  const bool federate = options.federate != false;
  // Creation content is sent only when something departs from a plain federated room. Once it is
  // sent, `m.federate` is always written: a voice room with default federation gets {"m.federate":
  // true, "type": "org.matrix.msc3417.call"}.
  if (options.is_space || options.is_voice || !federate || !options.founders.empty()) {
    auto founders = parse_user_ids(options.founders);
    if (!founders)
      return unexpected(std::move(founders.error()));
    json creation = {{"m.federate", federate}};
    if (!founders->empty()) {
      json creators = json::array();
      for (const auto& founder : *founders)
        creators.push_back(founder.as_string());
      creation["additional_creators"] = std::move(creators);
    }
    // The space type wins when both flags are set, while the voice state and power levels below go
    // by `is_voice` alone.
    if (options.is_space)
      creation["type"] = "m.space";
    else if (options.is_voice)
      creation["type"] = "org.matrix.msc3417.call";
    request.creation_content = shared(std::move(creation));
  }

  if (options.is_voice && !has_voice_call_state(options))
    request.initial_state.push_back({kVoiceCallState, "", shared(json::object())});
  // Appended last because the server applies initial state in list order: a caller's event with
  // the same type and state key as one added above takes its place.
  for (const auto& event : options.initial_state)
    request.initial_state.push_back(caller_event(*event));

  // The caller's power levels replace the voice-room defaults as a whole; the two are not merged.
  if (options.power_levels)
    request.power_level_content_override = shared(**options.power_levels);
  else if (options.is_voice)
    request.power_level_content_override = shared(voice_room_power_levels(options.is_public));
  return request;
}

}  // namespace halvorsine::room_create
