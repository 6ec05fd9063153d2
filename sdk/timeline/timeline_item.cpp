/*
 * Compares event contents by what they say and reads the id of whichever item alternative is held.
 */
#include "sdk/timeline/timeline_item.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::timeline {

bool operator==(const EventContent& a, const EventContent& b) {
  // A defaulted comparison would compare pointers, so equal JSON parsed twice would differ; the
  // same pointer skips the deep comparison.
  const bool same_json = a.content == b.content ||
                         (a.content && b.content && *a.content == *b.content) ||
                         (!a.content && !b.content);
  // A field added to the struct must be added here too, or changes to it compare equal.
  return same_json && a.kind == b.kind && a.event_type == b.event_type && a.msgtype == b.msgtype &&
         a.body == b.body && a.html == b.html && a.state_key == b.state_key &&
         a.membership_change == b.membership_change && a.poll == b.poll &&
         a.algorithm == b.algorithm && a.undecryptable_cause == b.undecryptable_cause;
}

// Without the spelled-out return type the lambda would return a copy, and the reference would
// dangle.
const std::string& TimelineItem::id() const {
  return std::visit([](const auto& item) -> const std::string& { return item.id; }, value);
}

}  // namespace halvorsine::sdk::timeline
