/*
 * Describes changes to a vector as plain values, so that the holder of a copy can follow the
 * original without being sent the whole vector each time. A batch lists the changes in order, and
 * `apply_diff` replays one of them. An index refers to the vector as the earlier changes of the
 * batch have left it, so a batch must be replayed from its beginning, without gaps, on a copy in
 * the state the original had before it.
 */
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

namespace halvorsine::sdk {

// The changes an `ObservableVector` publishes, one type per kind of change.
namespace diff {

template <class T>
struct Append {
  std::vector<T> values;
  friend bool operator==(const Append&, const Append&) = default;
};
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
template <class T>
struct PushFront {
  T value;
  friend bool operator==(const PushFront&, const PushFront&) = default;
};
template <class T>
struct PushBack {
  T value;
  friend bool operator==(const PushBack&, const PushBack&) = default;
};
struct PopFront {
  friend bool operator==(const PopFront&, const PopFront&) = default;
};
struct PopBack {
  friend bool operator==(const PopBack&, const PopBack&) = default;
};
template <class T>
struct Insert {
  // May equal the vector's size, which puts the value at the end.
  std::size_t index = 0;
  T value;
  friend bool operator==(const Insert&, const Insert&) = default;
};
template <class T>
struct Set {
  std::size_t index = 0;
  T value;
  friend bool operator==(const Set&, const Set&) = default;
};
struct Remove {
  std::size_t index = 0;
  friend bool operator==(const Remove&, const Remove&) = default;
};
struct Truncate {
  // The number of items to keep, not the number to drop: 2 applied to [a, b, c] leaves [a, b].
  std::size_t length = 0;
  friend bool operator==(const Truncate&, const Truncate&) = default;
};
template <class T>
struct Reset {
  std::vector<T> values;
  friend bool operator==(const Reset&, const Reset&) = default;
};

}  // namespace diff

// One change of a vector.
template <class T>
using VectorDiff = std::variant<diff::Append<T>, diff::Clear, diff::PushFront<T>, diff::PushBack<T>,
                                diff::PopFront, diff::PopBack, diff::Insert<T>, diff::Set<T>,
                                diff::Remove, diff::Truncate, diff::Reset<T>>;

// The changes of one update, in the order they were made.
template <class T>
using VectorDiffBatch = std::vector<VectorDiff<T>>;

// Applies one change to a copy of the vector. Answers false, changing nothing, when the change
// does not fit the vector (an index past its end, a pop from an empty vector).
template <class T>
bool apply_diff(std::vector<T>& items, const VectorDiff<T>& change) {
  // `std::visit` picks the overload for the alternative held; an alternative added to `VectorDiff`
  // without an overload here does not compile. The struct holds a reference, so the overloads
  // change the caller's vector itself.
  struct Apply {
    std::vector<T>& items;
    bool operator()(const diff::Append<T>& d) {
      items.insert(items.end(), d.values.begin(), d.values.end());
      return true;
    }
    bool operator()(const diff::Clear&) {
      items.clear();
      return true;
    }
    bool operator()(const diff::PushFront<T>& d) {
      items.insert(items.begin(), d.value);
      return true;
    }
    bool operator()(const diff::PushBack<T>& d) {
      items.push_back(d.value);
      return true;
    }
    bool operator()(const diff::PopFront&) {
      // Erasing from an empty vector is undefined behaviour, so both pops check first.
      if (items.empty())
        return false;
      items.erase(items.begin());
      return true;
    }
    bool operator()(const diff::PopBack&) {
      if (items.empty())
        return false;
      items.pop_back();
      return true;
    }
    bool operator()(const diff::Insert<T>& d) {
      // With [a, b], index 2 is accepted and appends, while index 3 is refused.
      if (d.index > items.size())
        return false;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(d.index), d.value);
      return true;
    }
    bool operator()(const diff::Set<T>& d) {
      // Stricter than an insert, as the item must already exist: with [a, b], index 2 is refused.
      if (d.index >= items.size())
        return false;
      items[d.index] = d.value;
      return true;
    }
    bool operator()(const diff::Remove& d) {
      if (d.index >= items.size())
        return false;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(d.index));
      return true;
    }
    bool operator()(const diff::Truncate& d) {
      // A length at or past the size leaves the vector as it is and still counts as success,
      // unlike an index that does not fit.
      if (d.length < items.size()) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(d.length), items.end());
      }
      return true;
    }
    bool operator()(const diff::Reset<T>& d) {
      items = d.values;
      return true;
    }
  };
  return std::visit(Apply{items}, change);
}

}  // namespace halvorsine::sdk
