/*
 * Turns a room's raw state events into its list of widgets. Each text is parsed and paired with
 * its type's index in `kWidgetEventTypes`; `widgets_of_state` orders the pairs by that index, so
 * that the first readable declaration of an id claims it, and then sorts what is left for display.
 * Events that declare no usable widget are dropped without an error.
 */
#include "core/widgets/widget_events.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "core/timeline/json_readers.hpp"

namespace halvorsine::widgets {

using records::JsonValue;
using timeline::json_string_at;

std::optional<std::size_t> widget_event_kind(const JsonValue& event) {
  const auto type = json_string_at(event, "/type");
  if (!type)
    return std::nullopt;
  for (std::size_t kind = 0; kind < std::size(kWidgetEventTypes); ++kind)
    if (*type == kWidgetEventTypes[kind])
      return kind;
  return std::nullopt;
}

std::vector<std::pair<std::size_t, JsonValue>> widget_events_of_state(
    const std::vector<std::string>& raw_events) {
  std::vector<std::pair<std::size_t, JsonValue>> events;
  for (const auto& text : raw_events) {
    auto event = JsonValue::parse(text, nullptr, false);
    if (event.is_discarded())
      continue;
    if (auto kind = widget_event_kind(event))
      events.emplace_back(*kind, std::move(event));
  }
  return events;
}

std::optional<records::Widget> parse_widget(const JsonValue& event) {
  const auto content = event.is_object() ? event.find("content") : event.end();
  if (content == event.end())
    return std::nullopt;
  auto kind = json_string_at(*content, "/type");
  auto url = json_string_at(*content, "/url");
  auto id = json_string_at(event, "/state_key");
  if (!kind || kind->empty() || !url || !id)
    return std::nullopt;
  if (!url->starts_with("https://") && !url->starts_with("http://"))
    return std::nullopt;
  records::Widget widget;
  widget.id = std::move(*id);
  widget.kind = std::move(*kind);
  widget.url = std::move(*url);
  auto name = json_string_at(*content, "/name");
  if (name && !name->empty())
    widget.name = std::move(name);
  widget.creator = json_string_at(*content, "/creatorUserId");
  // Only an absent creator falls back to the sender; an empty string is kept as it is.
  if (!widget.creator)
    widget.creator = json_string_at(event, "/sender");
  const auto data = content->is_object() ? content->find("data") : content->end();
  widget.data = data != content->end() ? *data : JsonValue::object();
  return widget;
}

std::vector<records::Widget> widgets_of_state(const std::vector<std::string>& raw_events) {
  auto events = widget_events_of_state(raw_events);
  // Stable, so that two events of one type with the same id keep the given order and the earlier
  // one wins.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<records::Widget> widgets;
  std::set<std::string> seen;
  for (const auto& [kind, event] : events) {
    auto widget = parse_widget(event);
    // The widget is parsed before its id is recorded, so an emptied `m.room.widget` does not hide
    // an event of a later type with the same id.
    if (!widget || !seen.insert(widget->id).second)
      continue;
    widgets.push_back(std::move(*widget));
  }
  std::stable_sort(widgets.begin(), widgets.end(), [](const auto& a, const auto& b) {
    if (a.name != b.name) {
      if (!a.name || !b.name)
        return !a.name;
      return *a.name < *b.name;
    }
    return a.id < b.id;
  });
  return widgets;
}

}  // namespace halvorsine::widgets
