#pragma once

// Reading widgets out of a room's state: which events declare widgets, and the widget each
// declares.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/widget.hpp"

namespace halvorsine::widgets {

// The state event types that declare widgets, in precedence order: the standard type, the
// type another client used before it existed, and the short type.
inline constexpr std::string_view kWidgetEventTypes[] = {"m.room.widget",
                                                         "im.vector.modular.widgets", "m.widget"};

// The event's place in `kWidgetEventTypes`; none for any other event.
std::optional<std::size_t> widget_event_kind(const records::JsonValue& event);

// Raw state events (JSON texts) as (kind, event) pairs of the widget events among them, in the
// given order; texts that do not parse are skipped.
std::vector<std::pair<std::size_t, records::JsonValue>> widget_events_of_state(
    const std::vector<std::string>& raw_events);

// The widget a state event declares: a non-empty `type`, an http(s) `url` and a string state
// key are needed; none otherwise (an emptied widget included).
std::optional<records::Widget> parse_widget(const records::JsonValue& event);

// The widgets of a room's state: each id once (the earlier type wins), sorted by name (unnamed
// first, then byte order), then id.
std::vector<records::Widget> widgets_of_state(const std::vector<std::string>& raw_events);

}  // namespace halvorsine::widgets
