/*
 * Parses minisign public keys and signature files and verifies signatures with libsodium. Both
 * readers take the file's text through file_text, split it with lines_of and decode its binary
 * lines with from_base64, checking sizes before any field is copied out. check_minisign_signature
 * then compares key ids, verifies the signature over the data and last the one over the trusted
 * comment, stopping at the first failure. Failures come back as sentences for the caller.
 */
#include "apps/desktop/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "apps/desktop/lib/trim_white_space.hpp"

namespace halvorsine::desktop {

namespace {

// Only tested for, never cut off, so it has no trailing space; the trusted prefix has one because
// the comment's text starts right after it.
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Signature algorithms: "Ed" signs the data itself, "ED" signs its BLAKE2b-512 digest.
constexpr std::string_view kPlainAlgorithm = "Ed";
constexpr std::string_view kHashedAlgorithm = "ED";
constexpr std::size_t kSignatureSize = crypto_sign_BYTES;

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // sodium_init may be called repeatedly and is negative only on failure. Reading a signature file
  // decodes its second line here, so the library is ready before any verification.
  if (sodium_init() < 0)
    return std::nullopt;
  // Four characters carry three bytes, and the extra 3 covers rounding: 56 characters get 45 bytes
  // of room for at most 42.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // the end must also be the end of the text.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  bytes.resize(size);
  return bytes;
}

// The lines are views into `text`, whose owner must outlive them. Blank lines are dropped, so
// "a\n\nb\n" gives two lines and callers can count on exact numbers.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trim_white_space(text.substr(0, end));
    if (!line.empty())
      lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text of a minisign file, given as it is or in standard base64.
std::optional<std::string> file_text(std::string_view text) {
  text = trim_white_space(text);
  if (text.starts_with(kUntrustedPrefix))
    return std::string(text);
  auto decoded = from_base64(text);
  if (!decoded)
    return std::nullopt;
  std::string decoded_text(decoded->begin(), decoded->end());
  // Valid base64 of something else is refused. A bare key line ends here too, which tells
  // read_minisign_key to use the text as it stands.
  if (!trim_white_space(decoded_text).starts_with(kUntrustedPrefix))
    return std::nullopt;
  return decoded_text;
}

struct SignatureFile {
  std::string algorithm;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, kSignatureSize> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, kSignatureSize> global_signature{};
};

std::variant<SignatureFile, std::string> read_signature_file(std::string_view text) {
  const auto content = file_text(text);
  if (!content)
    return std::string("the signature is not a minisign signature");
  const auto lines = lines_of(*content);
  // The four lines are the untrusted comment, the signature line, the trusted comment and the
  // global signature.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix))
    return std::string("the signature is not a minisign signature");
  const auto line = from_base64(lines[1]);
  const auto global = from_base64(lines[3]);
  // The signature line is 2 + 8 + 64 = 74 bytes: algorithm, key id, signature. The copies below at
  // offsets 0, 2 and 10 rely on this check.
  if (!line || line->size() != 2 + 8 + kSignatureSize || !global ||
      global->size() != kSignatureSize)
    return std::string("the signature is not a minisign signature");
  SignatureFile file;
  file.algorithm.assign(line->begin(), line->begin() + 2);
  std::copy_n(line->begin() + 2, 8, file.key_id.begin());
  std::copy_n(line->begin() + 10, kSignatureSize, file.signature.begin());
  // The prefix is cut off because the global signature covers only the comment's text.
  file.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::copy_n(global->begin(), kSignatureSize, file.global_signature.begin());
  return file;
}

bool signature_holds(const std::uint8_t* signature, const std::uint8_t* message, std::size_t size,
                     const MinisignKey& key) {
  return crypto_sign_verify_detached(signature, message, size, key.public_key.data()) == 0;
}

}  // namespace

std::variant<MinisignKey, std::string> read_minisign_key(std::string_view text) {
  text = trim_white_space(text);
  // Stands for the bare key line unless the text turns out to be a whole file.
  std::string key_line(text);
  if (auto content = file_text(text)) {
    const auto lines = lines_of(*content);
    if (lines.size() != 2)
      return std::string("the public key is not a minisign public key");
    key_line = std::string(lines[1]);
  }
  const auto bytes = from_base64(key_line);
  // The size, 42 bytes, is tested first so that memcmp has two bytes to read. "RWQ=" decodes to
  // "Ed" alone and is refused by its size.
  if (!bytes || bytes->size() != 2 + 8 + 32 ||
      std::memcmp(bytes->data(), kPlainAlgorithm.data(), 2) != 0)
    return std::string("the public key is not a minisign public key");
  MinisignKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.public_key.begin());
  return key;
}

std::optional<std::string> check_minisign_signature(const MinisignKey& key,
                                                    std::string_view signature_text,
                                                    std::span<const std::uint8_t> data) {
  auto read = read_signature_file(signature_text);
  if (auto* failure = std::get_if<std::string>(&read))
    return *failure;
  const auto& file = std::get<SignatureFile>(read);
  // Compared before any verification, so a package signed by someone else is reported as such and
  // not as a mismatch.
  if (file.key_id != key.key_id)
    return "the package was signed with another key";

  bool data_holds = false;
  if (file.algorithm == kHashedAlgorithm) {
    // The largest BLAKE2b output, 64 bytes, is the 512-bit digest; it is computed without a key.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    data_holds = signature_holds(file.signature.data(), digest.data(), digest.size(), key);
  } else if (file.algorithm == kPlainAlgorithm) {
    data_holds = signature_holds(file.signature.data(), data.data(), data.size(), key);
  } else {
    return "the signature's algorithm is unknown";
  }
  if (!data_holds)
    return "the package's signature does not match";

  // The trusted comment is signed together with the data's signature.
  std::vector<std::uint8_t> global_message(file.signature.begin(), file.signature.end());
  // The order matters: the message is the 64 raw signature bytes followed by the comment, just as
  // it was signed.
  global_message.insert(global_message.end(), file.trusted_comment.begin(),
                        file.trusted_comment.end());
  if (!signature_holds(file.global_signature.data(), global_message.data(), global_message.size(),
                       key))
    return "the signature's trusted comment does not match";
  return std::nullopt;
}

}  // namespace halvorsine::desktop
