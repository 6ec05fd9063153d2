/*
 * Edits a vector in place while writing down what was done, so that others can repeat the edits on
 * their own copies. A call first changes `items_`, then adds the matching diff to `changes_`;
 * replaying the added diffs in order with `apply_diff` on a copy of the starting vector gives the
 * same items. This holds only while edits to the vector go through the editor.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sdk/observable/vector_diff.hpp"

namespace halvorsine::sdk {

// Changes a vector and records each change as a diff. The changes that take an index throw
// `std::out_of_range` for an index that does not fit, before changing anything.
template <class T>
class VectorEditor {
 public:
  // Keeps references to both arguments, so they must outlive the editor. Diffs are added after
  // whatever `changes` already holds.
  VectorEditor(std::vector<T>& items, VectorDiffBatch<T>& changes)
      : items_(items), changes_(changes) {}

  const std::vector<T>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }

  void append(std::vector<T> values) {
    if (values.empty())
      return;
    items_.insert(items_.end(), values.begin(), values.end());
    changes_.push_back(diff::Append<T>{std::move(values)});
  }

  void clear() {
    // Recorded even when the vector was already empty, unlike an empty append.
    items_.clear();
    changes_.push_back(diff::Clear{});
  }

  void push_front(T value) {
    // The vector gets a copy, because the value itself is moved into the diff on the next line;
    // the two lines cannot change places.
    items_.insert(items_.begin(), value);
    changes_.push_back(diff::PushFront<T>{std::move(value)});
  }

  void push_back(T value) {
    items_.push_back(value);
    changes_.push_back(diff::PushBack<T>{std::move(value)});
  }

  std::optional<T> pop_front() {
    if (items_.empty())
      return std::nullopt;
    // Taken out before the erase, which destroys the item.
    T value = std::move(items_.front());
    items_.erase(items_.begin());
    changes_.push_back(diff::PopFront{});
    return value;
  }

  std::optional<T> pop_back() {
    if (items_.empty())
      return std::nullopt;
    T value = std::move(items_.back());
    items_.pop_back();
    changes_.push_back(diff::PopBack{});
    return value;
  }

  void insert(std::size_t index, T value) {
    if (index > items_.size())
      throw std::out_of_range("insert past the end of the vector");
    items_.insert(position(index), value);
    changes_.push_back(diff::Insert<T>{index, std::move(value)});
  }

  void set(std::size_t index, T value) {
    if (index >= items_.size())
      throw std::out_of_range("set past the end of the vector");
    items_[index] = value;
    changes_.push_back(diff::Set<T>{index, std::move(value)});
  }

  T remove(std::size_t index) {
    if (index >= items_.size())
      throw std::out_of_range("remove past the end of the vector");
    T value = std::move(items_[index]);
    items_.erase(position(index));
    changes_.push_back(diff::Remove{index});
    return value;
  }

  // Keeps the first `length` items; a length at or past the end changes nothing.
  void truncate(std::size_t length) {
    // With 5 items, a length of 3 erases the items at 3 and 4 and records `Truncate{3}`; a length
    // of 5 returns here without a diff.
    if (length >= items_.size())
      return;
    items_.erase(position(length), items_.end());
    changes_.push_back(diff::Truncate{length});
  }

  void reset(std::vector<T> values) {
    items_ = values;
    changes_.push_back(diff::Reset<T>{std::move(values)});
  }

 private:
  // Does no bounds check: the callers make sure that `index` is at most the size, and the size
  // itself gives `end()`.
  typename std::vector<T>::iterator position(std::size_t index) {
    return items_.begin() + static_cast<std::ptrdiff_t>(index);
  }

  std::vector<T>& items_;
  VectorDiffBatch<T>& changes_;
};

}  // namespace halvorsine::sdk
