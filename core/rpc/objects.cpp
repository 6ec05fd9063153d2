/*
 * Builds the JSON props of live objects, guards the single use of a browser sign-in, and reads
 * fields out of raw JSON. The JSON readers treat a wrong shape as an ordinary answer: each checks
 * the type before it reads and returns nothing or false when it does not fit. None of the
 * functions keeps state of its own; the pending sign-in lives in its PendingLogin.
 */
#include "core/rpc/objects.hpp"

#include <nlohmann/json.hpp>

#include "core/client/halvor_client.hpp"
#include "core/records/json_writer.hpp"
#include "core/records/session.hpp"
#include "core/rpc/room_filter_channel.hpp"

namespace halvorsine::rpc {
namespace {

// Goes through text so that key names and left-out fields are decided by write_json alone, and the
// props cannot differ from a session written elsewhere.
records::JsonValue session_as_json(const records::Session& session) {
  std::string text;
  records::JsonWriter writer(text);
  write_json(writer, session);
  return records::JsonValue::parse(text);
}

// Whether a usage array names `usage`; elements that are not strings are passed over.
bool names_usage(const records::JsonValue& usages, std::string_view usage) {
  for (const records::JsonValue& element : usages) {
    // The type check must come first, because get_ref throws on an element that is not a string.
    if (element.is_string() && element.get_ref<const std::string&>() == usage)
      return true;
  }
  return false;
}

}  // namespace

records::JsonValue client_props(const client::HalvorClient& client) {
  records::JsonValue props = records::JsonValue::object();
  // The user id and the session are read separately, and each is written as null when missing, so
  // both keys are present in every form.
  const auto user_id = client.own_user_id();
  props["userId"] = user_id ? records::JsonValue(*user_id) : records::JsonValue(nullptr);
  const auto session = client.session();
  props["session"] = session ? session_as_json(*session) : records::JsonValue(nullptr);
  return props;
}

records::JsonValue pending_login_props(std::string_view url) {
  records::JsonValue props = records::JsonValue::object();
  props["url"] = std::string(url);
  return props;
}

std::shared_ptr<auth::PendingLogin> new_pending_login(auth::PendingSignIn state) {
  // The URL is copied before the state is moved away in the next statement. The object keeps this
  // copy after its state has been taken.
  std::string url = state.url;
  return std::make_shared<auth::PendingLogin>(std::move(url), std::move(state));
}

Expected<auth::PendingSignIn, CoreError> take_pending_login_state(auth::PendingLogin& login) {
  auto state = login.take_state();
  if (!state)
    return unexpected(CoreError::sdk("this sign-in already finished"));
  return std::move(*state);
}

void send_room_filter(const RoomFilterSender& sender, records::RoomFilter filter) {
  sender.send(std::move(filter));
}

std::string to_hex_string(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // The high half comes first: 10 gives digits 0 and 10, hence "0a", and 255 gives "ff".
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0f]);
  }
  return text;
}

std::optional<std::uint64_t> read_origin_server_ts(const records::JsonValue& event) {
  if (!event.is_object())
    return std::nullopt;
  const auto found = event.find("origin_server_ts");
  if (found == event.end())
    return std::nullopt;
  // Parsed text stores a non-negative integer as unsigned, but a value built in code from an int
  // is signed, so the second test accepts those from zero up. A value such as 1.5 is neither and
  // gives nothing.
  if (found->is_number_unsigned())
    return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(found->get<std::int64_t>());
  }
  return std::nullopt;
}

std::optional<std::string> raw_state_key(const records::JsonValue& event) {
  if (!event.is_object())
    return std::nullopt;
  // A present but empty key returns an empty string, which callers can tell apart from a missing
  // one.
  const auto found = event.find("state_key");
  if (found == event.end() || !found->is_string())
    return std::nullopt;
  return found->get<std::string>();
}

bool raw_event_has_type(std::string_view type, const records::JsonValue& event) {
  if (!event.is_object())
    return false;
  const auto found = event.find("type");
  return found != event.end() && found->is_string() && found->get_ref<const std::string&>() == type;
}

std::optional<records::PackImage> parse_pack_image(const records::JsonValue* pack_usage,
                                                   std::string_view shortcode,
                                                   const records::JsonValue& image) {
  if (!image.is_object())
    return std::nullopt;
  const auto url = image.find("url");
  // Only media of a homeserver: any other address would have every reader fetch it from there.
  if (url == image.end() || !url->is_string() ||
      !url->get_ref<const std::string&>().starts_with("mxc://"))
    return std::nullopt;

  const records::JsonValue* usage = nullptr;
  // An own array wins even when empty, and then the image is neither emoticon nor sticker. An own
  // usage of another type is ignored in favour of the pack's.
  if (const auto own = image.find("usage"); own != image.end() && own->is_array()) {
    usage = &*own;
  } else if (pack_usage != nullptr && pack_usage->is_array()) {
    usage = pack_usage;
  }

  records::PackImage parsed;
  parsed.shortcode = std::string(shortcode);
  parsed.url = url->get<std::string>();
  // A missing or non-string body only leaves the field unset; the image is still accepted.
  if (const auto body = image.find("body"); body != image.end() && body->is_string()) {
    parsed.body = body->get<std::string>();
  }
  // With no list both flags are true. With ["emoticon"] from the pack, emoticon is true and
  // sticker false.
  parsed.emoticon = usage == nullptr || names_usage(*usage, "emoticon");
  parsed.sticker = usage == nullptr || names_usage(*usage, "sticker");
  return parsed;
}

}  // namespace halvorsine::rpc
