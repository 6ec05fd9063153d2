#pragma once

#include <string>
#include <utility>
#include <variant>

namespace halvorsine::records {

// Why a JSON value could not be read as the wanted type: one line of text that the RPC
// runtime puts after "invalid argument <n>: ".
struct ReadFailure {
  std::string text;
};

// The outcome of reading one JSON value: the value read, or the failure that ended the
// reading. Readers never throw; they hand failures up as values.
template <class T>
class ReadResult {
 public:
  ReadResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
  ReadResult(ReadFailure failure)                                            // NOLINT
      : state_(std::in_place_index<1>, std::move(failure)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when `has_value()` is false.
  const ReadFailure& failure() const& { return std::get<1>(state_); }
  ReadFailure&& failure() && { return std::get<1>(std::move(state_)); }
  const std::string& error() const { return failure().text; }

 private:
  std::variant<T, ReadFailure> state_;
};

}  // namespace halvorsine::records
