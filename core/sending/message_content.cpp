/*
 * Builds the JSON contents of outgoing Matrix messages, stickers and locations, and the mentions
 * object that can go with them. Each builder works from its arguments alone and returns a new
 * value, so calls need no order. The two text builders share one mapping from message kind to
 * msgtype and one HTML format name.
 */
#include "core/sending/message_content.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "sdk/content/markdown_html.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sending {
namespace {

using nlohmann::json;

constexpr const char* kHtmlFormat = "org.matrix.custom.html";

const char* msgtype_of(records::MessageKind kind) {
  switch (kind) {
    case records::MessageKind::kEmote:
      return "m.emote";
    case records::MessageKind::kNotice:
      return "m.notice";
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumerators.
    case records::MessageKind::kText:
      break;
  }
  return "m.text";
}

}  // namespace

json markdown_text_content(records::MessageKind kind, std::string_view body) {
  json content{{"msgtype", msgtype_of(kind)}, {"body", body}};
  // No result means no format keys: "hello" gives two keys, "say *hi*" gives four.
  if (auto html = sdk::content::markdown_to_html(body)) {
    content["format"] = kHtmlFormat;
    content["formatted_body"] = std::move(*html);
  }
  return content;
}

json html_content(records::MessageKind kind, std::string_view body, std::string_view html) {
  return {{"msgtype", msgtype_of(kind)},
          {"body", body},
          {"format", kHtmlFormat},
          {"formatted_body", html}};
}

json mentions_from_input(const records::MentionsInput& input) {
  // The set drops repeats and sorts, so equal mentions give equal JSON whatever the input order.
  std::set<std::string> user_ids;
  for (const auto& text : input.user_ids) {
    if (sdk::ids::parse_user_id(text))
      user_ids.insert(text);
  }
  json mentions = json::object();
  if (!user_ids.empty())
    mentions["user_ids"] = user_ids;
  if (input.room)
    mentions["room"] = true;
  return mentions;
}

json sticker_content(std::string_view body, std::string_view url) {
  return {{"body", body}, {"info", json::object()}, {"url", url}};
}

json location_content(std::string_view body, std::string_view geo_uri,
                      const std::optional<std::string_view>& description, std::int64_t now_ms) {
  json location{{"uri", geo_uri}};
  // A description that is present but empty is still written, as "".
  if (description)
    location["description"] = *description;
  return {{"msgtype", "m.location"},
          {"body", body},
          {"geo_uri", geo_uri},
          {"org.matrix.msc1767.text", json::array({{{"body", body}}})},
          {"org.matrix.msc3488.location", std::move(location)},
          {"org.matrix.msc3488.asset", {{"type", "m.self"}}},
          {"org.matrix.msc3488.ts", now_ms}};
}

}  // namespace halvorsine::sending
