#pragma once

#include <set>
#include <string>
#include <vector>

#include "sdk/observable/vector_editor.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// Turns the editor's items into `next` with few changes, matching items by id: items that
// are gone are removed, changed ones set in place, new ones inserted where they belong (a run
// of new items at the end is one append). When the two share less than half their items, one
// reset is cheaper for every reader.
inline void edit_to(VectorEditor<TimelineItem>& editor, std::vector<TimelineItem> next) {
  std::set<std::string, std::less<>> next_ids;
  for (const auto& item : next)
    next_ids.insert(item.id());
  std::size_t shared = 0;
  for (const auto& item : editor.items())
    shared += next_ids.contains(item.id()) ? 1 : 0;
  if (shared * 2 < std::max(editor.size(), next.size())) {
    editor.reset(std::move(next));
    return;
  }
  for (std::size_t i = editor.size(); i-- > 0;)
    if (!next_ids.contains(editor.items()[i].id()))
      editor.remove(i);
  for (std::size_t i = 0; i < next.size(); ++i) {
    const auto& current = editor.items();
    if (i == current.size()) {
      editor.append(
          std::vector<TimelineItem>(next.begin() + static_cast<std::ptrdiff_t>(i), next.end()));
      return;
    }
    if (current[i].id() == next[i].id()) {
      if (!(current[i] == next[i]))
        editor.set(i, next[i]);
      continue;
    }
    for (std::size_t j = i + 1; j < current.size(); ++j) {
      if (current[j].id() == next[i].id()) {
        editor.remove(j);
        break;
      }
    }
    editor.insert(i, next[i]);
  }
  // Only reached with items left over (ids repeated in the old list): drop them so that the
  // result is always exactly `next`.
  editor.truncate(next.size());
}

}  // namespace halvorsine::sdk::timeline
