#pragma once

#include "core/records/json_value.hpp"

namespace halvorsine::timeline {

// Which events become timeline items: what the Matrix layer shows by default, and besides
// stable poll starts and room messages of any message type (custom ones included) that are not
// edits. Edits, reactions and the other hidden events stay hidden. A plain function of the
// event: timelines call it on their own tasks.
bool timeline_event_filter(const records::JsonValue& event);

}  // namespace halvorsine::timeline
