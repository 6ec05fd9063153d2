/*
 * Lists, adds, changes and removes a room's widgets, and builds the address a widget is opened
 * with. Widgets live in the room's state, one event per widget id, so set_widget and remove_widget
 * both work by sending state under that id. Addresses pass widget_page_url before they are stored.
 * When a widget is opened, widget_url gathers the user's values and fill_widget_url puts them in
 * place of the `$name` variables in the stored address.
 */
#include "core/widgets/room_widgets.hpp"

#include <sodium.h>

#include <algorithm>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cctype>
#include <nlohmann/json.hpp>

#include "core/client/client_environment.hpp"
#include "core/client/find_room.hpp"
#include "core/client/loopback_host.hpp"
#include "core/rooms/required_name.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/widgets/widget_events.hpp"
#include "sdk/api/transaction_id.hpp"
#include "sdk/room_actions/room_admin_requests.hpp"
#include "sdk/room_actions/room_data_requests.hpp"
#include "sdk/room_actions/room_state_actions.hpp"

namespace halvorsine::widgets {
namespace {

using boost::asio::awaitable;
using records::JsonValue;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Text of blanks alone gives an empty string: the forward search stops at the end and the backward
// one at the beginning, so `begin < end` fails. Inner blanks stay, so "  a b " becomes "a b".
std::string trimmed(const std::string& text) {
  auto begin = std::find_if_not(text.begin(), text.end(), is_space);
  auto end = std::find_if_not(text.rbegin(), text.rend(), is_space).base();
  return begin < end ? std::string(begin, end) : std::string();
}

// "halvorsine_" and the 32 hex digits of a random version-4 UUID.
std::string new_widget_id() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // The two masks set the version and variant bits and leave the other bits random: a byte 6 of
  // 0xAB becomes 0x4B, and a byte 8 of 0x12 becomes 0x92.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  return "halvorsine_" + sdk::api::hex_of(bytes, sizeof bytes);
}

// The application/x-www-form-urlencoded form of a value.
std::string form_encoded(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading the bytes as unsigned matters twice: std::isalnum is undefined for negative values,
  // and `c >> 4` must stay within the 16 digits. Multi-byte characters are encoded byte by byte,
  // so "a b&" gives "a+b%26" and an "é" in UTF-8 gives "%C3%A9".
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// The search resumes behind each match in the source text, so inserted text is not searched again
// and a `to` that contains `from` cannot loop. `from` must not be empty, since the position would
// then never advance; the caller's leading "$" ensures that.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t start = 0;
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
    out.append(text, start, at - start).append(to);
    start = at + from.size();
  }
  return out.append(text, start);
}

awaitable<Expected<std::vector<std::string>, rpc::CoreError>> raw_state(
    const sdk::client::Client& client, const sdk::ids::RoomId& room_id) {
  auto answer = co_await sdk::room_actions::room_state_request(client.api(), room_id);
  if (!answer)
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  std::vector<std::string> texts;
  // Each event is turned back into JSON text because widgets_of_state is handed the state as
  // texts.
  for (const auto& event : *answer)
    texts.push_back(event.dump());
  co_return texts;
}

}  // namespace

awaitable<Expected<std::vector<records::Widget>, rpc::CoreError>> room_widgets(
    std::shared_ptr<sdk::client::Client> client, std::string room_id) {
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  auto state = co_await raw_state(*client, (*room)->room_id());
  if (!state)
    co_return unexpected(std::move(state.error()));
  co_return widgets_of_state(*state);
}

Expected<std::string, rpc::CoreError> widget_page_url(const std::string& text, bool loopback_http) {
  const std::string address = trimmed(text);  // the parsed view points into it
  auto parsed = boost::urls::parse_absolute_uri(address);
  if (!parsed)
    return unexpected(rpc::CoreError::invalid_id(parsed.error().message()));
  // An owning copy is needed because the parsed view cannot be modified. The checks below then run
  // on the same text that is returned.
  boost::urls::url url(*parsed);
  url.normalize_scheme();
  url.normalize_authority();
  if (url.scheme_id() != boost::urls::scheme::https && url.scheme_id() != boost::urls::scheme::http)
    return unexpected(rpc::CoreError::invalid_id("widgets must be web pages"));
  if (url.encoded_host().empty())
    return unexpected(rpc::CoreError::invalid_id("the address has no host"));
  // After a host the path is empty or begins with "/". The URL parser here reads
  // "http://127.0.0.1.example/" as the host 127.0.0.1 and the path ".example/", where every
  // other reader sees the host 127.0.0.1.example: such an address is refused.
  if (!url.encoded_path().empty() && !url.encoded_path().starts_with('/'))
    return unexpected(rpc::CoreError::invalid_id("the address cannot be read"));
  // Every member's client reads the address from the room: it carries no credentials, and
  // travels encrypted (plain http only to this machine, and only where a test allows it).
  if (url.has_userinfo())
    return unexpected(rpc::CoreError::invalid_id("the address must not carry a user name"));
  // Plain http needs both the caller's permission and a loopback host; either one alone is
  // refused.
  if (url.scheme_id() == boost::urls::scheme::http &&
      !(loopback_http && client::is_loopback_host(url)))
    return unexpected(rpc::CoreError::invalid_id("widgets must be https pages"));
  if (url.encoded_path().empty())
    url.set_path_absolute(true);
  return std::string(url.buffer());
}

awaitable<Expected<std::string, rpc::CoreError>> set_widget(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::optional<std::string> id,
    std::string name, std::string url) {
  // A given id is checked but used as it stands, without trimming, because it has to match the
  // state key of the widget to be changed.
  if (id) {
    if (auto named = rooms::required_name(*id, "widget id"); !named)
      co_return unexpected(std::move(named.error()));
  }
  auto page = widget_page_url(url, client::client_environment().loopback_http_widgets);
  if (!page)
    co_return unexpected(std::move(page.error()));
  const std::string widget_id = id ? *id : new_widget_id();
  const auto own = client->user_id();
  JsonValue content = {{"type", "m.custom"},
                       {"url", *page},
                       {"name", trimmed(name)},
                       {"data", JsonValue::object()},
                       {"id", widget_id}};
  // The field is present even when the client has no user id; it is then null.
  content["creatorUserId"] = own ? JsonValue(own->as_string()) : JsonValue();
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The widget id is the state key, so sending under an existing id replaces that widget's event,
  // while a new id adds a widget. The id is returned so that the caller learns a generated one.
  auto sent = co_await sdk::room_actions::send_room_state_for_key(*client, **room, "m.room.widget",
                                                                  widget_id, std::move(content));
  if (!sent)
    co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  co_return widget_id;
}

awaitable<rooms::CoreResult> remove_widget(std::shared_ptr<sdk::client::Client> client,
                                           std::string room_id, std::string id) {
  if (auto named = rooms::required_name(id, "widget id"); !named)
    co_return unexpected(std::move(named.error()));
  auto room = client::find_room(*client, room_id);
  if (!room)
    co_return unexpected(std::move(room.error()));
  // The widget may be stored under any of the event types, so each is looked up under the same id
  // instead of stopping at the first match.
  for (const auto type : kWidgetEventTypes) {
    auto current = co_await sdk::room_actions::fetch_state_request(
        client->api(), (*room)->room_id(), std::string(type), id);
    // A type whose state cannot be fetched, is absent or is already empty is passed over. Removing
    // a widget that does not exist therefore sends nothing and succeeds.
    if (!current || !*current || !(*current)->is_object() || (*current)->empty())
      continue;
    // Room state cannot be deleted, only replaced, so an empty object marks the widget as removed.
    // If a send fails, the types handled before it stay emptied; a repeated call skips those and
    // goes on with the rest.
    auto sent = co_await sdk::room_actions::send_room_state_for_key(
        *client, **room, std::string(type), id, JsonValue::object());
    if (!sent)
      co_return unexpected(rpc::core_error_from_sdk(sent.error()));
  }
  co_return Unit{};
}

std::string fill_widget_url(const records::Widget& widget, TemplateVariables variables) {
  // String values in the widget's own data become variables too, placed behind the caller's;
  // values of other types are ignored.
  if (widget.data->is_object()) {
    for (const auto& [key, value] : widget.data->items())
      if (value.is_string())
        variables.emplace_back(key, value.get<std::string>());
  }
  // Longer names go first so that a short one cannot consume the start of a longer one: a data key
  // "matrix" would otherwise turn "$matrix_user_id" into its value followed by "_user_id". The
  // sort is stable, so for equal names the caller's value comes first and replaces every
  // occurrence before the widget's data is tried.
  std::stable_sort(variables.begin(), variables.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string url = widget.url;
  // Each pass searches the result of the one before. Encoding turns a "$" in a value into "%24",
  // so a substituted value cannot be taken for a further variable.
  for (const auto& [name, value] : variables)
    url = replace_all(url, "$" + name, form_encoded(value));
  return url;
}

awaitable<std::string> widget_url(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                                  records::Widget widget, std::string theme, std::string language) {
  const auto own = client->user_id();
  const std::string user_id = own ? own->as_string() : std::string();
  std::string display_name;
  std::string avatar_url;
  // The profile only supplies the name and avatar. Without a user id, or when the request fails,
  // they stay empty and the address is still built.
  if (own) {
    auto profile = co_await sdk::room_actions::profile_request(client->api(), *own);
    if (profile) {
      display_name = profile->display_name.value_or("");
      avatar_url = profile->avatar_url.value_or("");
    }
  }
  TemplateVariables variables = {
      {"matrix_user_id", user_id},
      {"matrix_room_id", std::move(room_id)},
      {"matrix_display_name", std::move(display_name)},
      {"matrix_avatar_url", std::move(avatar_url)},
      {"matrix_widget_id", widget.id},
      {"org.matrix.msc2873.client_id", "org.halvorsine"},
      {"org.matrix.msc2873.client_theme", std::move(theme)},
      {"org.matrix.msc2873.client_language", std::move(language)},
  };
  co_return fill_widget_url(widget, std::move(variables));
}

}  // namespace halvorsine::widgets
