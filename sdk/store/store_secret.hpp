#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace halvorsine::sdk::store {

// A raw 32-byte store key. Wiped when destroyed; never printed.
class StoreKey {
 public:
  static constexpr std::size_t kSize = 32;
  using Bytes = std::array<std::uint8_t, kSize>;

  explicit StoreKey(const Bytes& bytes) : bytes_(bytes) {}
  StoreKey(const StoreKey&) = default;
  StoreKey& operator=(const StoreKey&) = default;
  ~StoreKey();

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A passphrase text from which the store key is derived. Wiped when destroyed; never printed.
class StorePassphrase {
 public:
  explicit StorePassphrase(std::string text) : text_(std::move(text)) {}
  StorePassphrase(const StorePassphrase&) = default;
  StorePassphrase& operator=(const StorePassphrase&) = default;
  ~StorePassphrase();

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

using StoreSecret = std::variant<StoreKey, StorePassphrase>;

// Turns the account's store passphrase into the store's secret. No passphrase: no secret (the
// store is not sealed). A passphrase that is the canonical standard Base64 spelling (with "="
// padding) of exactly 32 bytes is those bytes as a raw key. Any other text, the empty text
// included, is a passphrase.
std::optional<StoreSecret> store_secret_from_passphrase(
    const std::optional<std::string>& passphrase);

std::ostream& operator<<(std::ostream& out, const StoreKey&);
std::ostream& operator<<(std::ostream& out, const StorePassphrase&);

}  // namespace halvorsine::sdk::store
