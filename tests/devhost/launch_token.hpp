#pragma once

#include <string>
#include <string_view>

namespace halvorsine::devhost {

// The secret of one dev host launch: 32 random bytes as 64 lowercase hex digits. Every request
// to the dev host proves that it knows it. Never logged and never part of an error text.
class LaunchToken {
 public:
  // A fresh token from the system's random source.
  static LaunchToken generate();

  explicit LaunchToken(std::string value) : value_(std::move(value)) {}

  // Compares in time independent of where the two first differ.
  bool matches(std::string_view candidate) const;
  const std::string& value() const { return value_; }

 private:
  std::string value_;
};

}  // namespace halvorsine::devhost
