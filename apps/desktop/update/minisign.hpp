#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace halvorsine::desktop {

// A minisign Ed25519 public key and the id that names it in signatures.
struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

// Reads a minisign public key: the text of a public-key file ("untrusted comment: …" and the
// key line), that text in standard base64, or the key line alone. Answers the key or why not.
std::variant<MinisignKey, std::string> read_minisign_key(std::string_view text);

// Checks a minisign signature (the text of a signature file, or that text in standard base64)
// over `data` with `key`: the signature's key id, the signature over the data (plain or over its
// BLAKE2b-512 digest) and the global signature over the trusted comment. Answers the failure,
// or none when everything holds.
std::optional<std::string> check_minisign_signature(const MinisignKey& key,
                                                    std::string_view signature_text,
                                                    std::span<const std::uint8_t> data);

}  // namespace halvorsine::desktop
