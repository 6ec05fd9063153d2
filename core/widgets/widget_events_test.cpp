/*
 * Checks how widgets are parsed, ordered and de-duplicated, how URL templates are filled, which
 * page addresses are accepted, and how server capabilities are read. The widget events are built
 * as JSON text by two small helpers. Lists and addresses are compared whole, so a change in order
 * or encoding fails as well as a change in content.
 */
#include "core/widgets/widget_events.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/room_admin/server_capabilities.hpp"
#include "core/widgets/room_widgets.hpp"

namespace halvorsine::widgets {
namespace {

using nlohmann::json;

std::string widget_event(const std::string& type, const std::string& key, const json& content) {
  // The sender is the same for each event; `CreatorAndDataFallBack` expects it as the creator when
  // the content names none.
  return json({{"type", type}, {"state_key", key}, {"sender", "@s:x"}, {"content", content}})
      .dump();
}

json page(const std::string& name, const std::string& url = "https://w.example") {
  return {{"type", "m.custom"}, {"url", url}, {"name", name}};
}

TEST(Widgets, TheStandardTypeWinsAndTheListIsSortedByName) {
  // The id `same` comes first under `m.widget` (index 2) and then under the legacy type (index 1),
  // so the lower index has to win over the input order. `ws` and `caps` fail the case-sensitive
  // scheme check, and the empty name must read as unnamed.
  const std::vector<std::string> state = {
      widget_event("m.widget", "same", page("short type")),
      widget_event("im.vector.modular.widgets", "same", page("legacy")),
      widget_event("m.room.widget", "emptied", json::object()),
      widget_event("im.vector.modular.widgets", "emptied", page("legacy shows")),
      widget_event("m.room.widget", "b", page("beta")),
      widget_event("m.room.widget", "upper", page("Zed")),
      widget_event("m.room.widget", "unnamed", page("")),
      widget_event("m.room.widget", "ws", page("socket", "wss://w.example")),
      widget_event("m.room.widget", "caps", page("caps", "HTTPS://w.example")),
      widget_event("m.room.member", "@x:x", page("not a widget")),
      "not json",
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> listed;
  for (const auto& widget : widgets_of_state(state))
    listed.emplace_back(widget.id, widget.name);
  // Names compare by bytes, so `Zed` (Z is 0x5A) comes before `beta` (b is 0x62). `emptied` is
  // still listed because its empty `m.room.widget` event does not parse and leaves the id to the
  // legacy one.
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"unnamed", std::nullopt},
      {"upper", "Zed"},
      {"b", "beta"},
      {"same", "legacy"},
      {"emptied", "legacy shows"}};
  EXPECT_EQ(listed, expected);
}

TEST(Widgets, CreatorAndDataFallBack) {
  // An empty creator and a null `data` are present values, so neither may be replaced by the
  // fallback.
  const auto with_creator = parse_widget(json::parse(widget_event(
      "m.room.widget", "w",
      {{"type", "m.custom"}, {"url", "http://a"}, {"creatorUserId", ""}, {"data", nullptr}})));
  ASSERT_TRUE(with_creator);
  EXPECT_EQ(with_creator->creator, "");
  EXPECT_EQ(*with_creator->data, nullptr);
  const auto from_sender = parse_widget(json::parse(widget_event("m.room.widget", "w", page("p"))));
  ASSERT_TRUE(from_sender);
  EXPECT_EQ(from_sender->creator, "@s:x");
  EXPECT_EQ(*from_sender->data, json::object());
}

TEST(Widgets, TheUrlTemplateIsFilledLongestNameFirstAndFormEncoded) {
  records::Widget widget;
  widget.id = "w";
  // `$matrix_user_idx` has no variable of its own, so `$matrix_user_id` is replaced inside it and
  // the `x` stays: `%40a%3Ax` followed by `x`. `$matrix_user_id_long` must be tried first, or it
  // would end as the user id followed by `_long`.
  widget.url =
      "https://w.example/?u=$matrix_user_idx&n=$matrix_display_name&k=$key&n2=$num&"
      "o=$matrix_user_id_long&m=$missing";
  // The number is not a string, so `$num` stays in the address, and the caller's `matrix_user_id`
  // beats the entry of the same name here.
  widget.data = json({{"key", "a b/ü"},
                      {"num", 5},
                      {"matrix_user_id", "overridden"},
                      {"matrix_user_id_long", "long"}});
  const auto url =
      fill_widget_url(widget, {{"matrix_user_id", "@a:x"}, {"matrix_display_name", "A B*~"}});
  EXPECT_EQ(url,
            "https://w.example/?u=%40a%3Axx&n=A+B*%7E&k=a+b%2F%C3%BC&n2=$num&o=long&m=$missing");
}

TEST(Widgets, OnlyHttpsPagesWithoutCredentialsAreAccepted) {
  const auto page_url = [](const char* text, bool loopback_http) {
    auto url = widget_page_url(text, loopback_http);
    return url ? *url : "refused: " + url.error().text();
  };
  const struct {
    const char* text;
    const char* program;       // what the program answers
    const char* loopback_too;  // what a test with plain-http loopback pages answers
  } cases[] = {
      {"  HTTPS://Pad.Example.ORG ", "https://pad.example.org/", "https://pad.example.org/"},
      {"https://a.example/x?y=1", "https://a.example/x?y=1", "https://a.example/x?y=1"},
      {"http://a.example/x", "refused: widgets must be https pages",
       "refused: widgets must be https pages"},
      {"http://127.0.0.1:8000/w", "refused: widgets must be https pages",
       "http://127.0.0.1:8000/w"},
      {"http://localhost/w", "refused: widgets must be https pages", "http://localhost/w"},
      {"http://[::1]:8/w", "refused: widgets must be https pages", "http://[::1]:8/w"},
      {"http://127.0.0.1.example/w", "refused: the address cannot be read",
       "refused: the address cannot be read"},
      {"https://10.0.0.1.example/w", "refused: the address cannot be read",
       "refused: the address cannot be read"},
      {"https://user:pw@a.example/", "refused: the address must not carry a user name",
       "refused: the address must not carry a user name"},
      {"https://@a.example/", "refused: the address must not carry a user name",
       "refused: the address must not carry a user name"},
      {"http://u@127.0.0.1/", "refused: the address must not carry a user name",
       "refused: the address must not carry a user name"},
      {"wss://a.example", "refused: widgets must be web pages",
       "refused: widgets must be web pages"},
  };
  for (const auto& [text, program, loopback_too] : cases) {
    EXPECT_EQ(page_url(text, false), program) << text;
    EXPECT_EQ(page_url(text, true), loopback_too) << text;
  }
  EXPECT_FALSE(widget_page_url("pad.example.org", true));
  EXPECT_FALSE(widget_page_url("javascript:alert(1)", true));
}

TEST(ServerCapabilities, RoomVersionsComeInNumericThenTextOrder) {
  const json document = {{"m.room_versions",
                          {{"default", "10"},
                           {"available",
                            {{"1", "stable"},
                             {"10", "stable"},
                             {"2", "stable"},
                             {"9", "stable"},
                             {"org.example.v1", "unstable"},
                             {"01", "stable"}}}}},
                         {"m.change_password", {{"enabled", false}}}};
  const auto capabilities = room_admin::capabilities_from_json(document);
  std::vector<std::string> order;
  for (const auto& version : capabilities.room_versions)
    order.push_back(version[0]);
  // `01` and `1` are equal as numbers, so their text decides and `01` comes first; `10` follows
  // `9`, and the version that is no number goes last.
  EXPECT_EQ(order, (std::vector<std::string>{"01", "1", "2", "9", "10", "org.example.v1"}));
  EXPECT_EQ(capabilities.default_room_version, "10");
  EXPECT_FALSE(capabilities.change_password);
  EXPECT_TRUE(capabilities.change_3pid);

  // With no capabilities at all, the room version falls back to `1`, listed as stable.
  const auto bare = room_admin::capabilities_from_json(json::object());
  EXPECT_EQ(bare.default_room_version, "1");
  ASSERT_EQ(bare.room_versions.size(), 1u);
  EXPECT_EQ(bare.room_versions[0], (std::array<std::string, 2>{"1", "stable"}));
  EXPECT_EQ(room_admin::recognised_versions({"r0.6.1", "v1.10", "v1.2", "v1.20", "v2.0"}),
            (std::vector<std::string>{"v1.2", "v1.10"}));
}

}  // namespace
}  // namespace halvorsine::widgets
