#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvorsine::sdk::store::testing {

// A canonical raw store key, as a passphrase text.
inline constexpr const char* kKeyText = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// The store passphrases of tests that run once sealed and once unsealed, and their names.
inline auto sealed_and_unsealed() {
  return ::testing::Values(std::optional<std::string>(kKeyText), std::optional<std::string>());
}

inline std::string sealing_name(const ::testing::TestParamInfo<std::optional<std::string>>& info) {
  return info.param ? "Sealed" : "Unsealed";
}

}  // namespace halvorsine::sdk::store::testing
