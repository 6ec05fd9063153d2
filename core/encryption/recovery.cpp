/*
 * Passes recovery requests from the page to the encryption and turns its errors into the core's
 * own kind. Each operation opens the encryption first and returns early if that fails, so nothing
 * is attempted without it. A typed key or passphrase is trimmed before use, with a small UTF-8
 * decoder, because Unicode white space can take up to three bytes and cannot be found byte by
 * byte.
 */
#include "core/encryption/recovery.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/rpc/error_conversion.hpp"
#include "sdk/crypto/encryption.hpp"

namespace halvorsine::encryption {
namespace {

using rpc::CoreError;

// One UTF-8 code point: its value and its length in bytes.
struct CodePoint {
  char32_t value;
  std::size_t size;
};

// The caller must keep at below text.size(). The lead byte gives the length; a byte that cannot
// lead, or a sequence cut off by the end of the text, gives none.
std::optional<CodePoint> decode_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::size_t size = byte < 0x80           ? 1
                     : (byte >> 5) == 0x6  ? 2
                     : (byte >> 4) == 0xE  ? 3
                     : (byte >> 3) == 0x1E ? 4
                                           : 0;
  if (size == 0 || at + size > text.size())
    return std::nullopt;
  // The mask keeps the lead byte's payload bits. For the em space E2 80 83 the size is 3 and the
  // mask 0x0F, leaving 0x2; the two following bytes add six bits each, giving 0x80 and then
  // 0x2003.
  char32_t value = size == 1 ? byte : byte & (0x7F >> size);
  for (std::size_t i = 1; i < size; ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return CodePoint{value, size};
}

bool is_white_space(char32_t c) {
  constexpr std::array<char32_t, 10> others = {0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                               0x202F, 0x205F, 0x3000, 0x180E, 0xFEFF};
  return (c >= 0x9 && c <= 0xD) || c == 0x20 || (c >= 0x2000 && c <= 0x200A) ||
         std::find(others.begin(), others.end(), c) != others.end();
}

// Where the code point that ends at `end` begins.
std::size_t start_of_last(std::string_view text, std::size_t end) {
  // Needs end to be above zero, or the subtraction wraps around; the trimming loop calls it only
  // while end is past begin.
  std::size_t at = end - 1;
  // Continuation bytes have the form 10xxxxxx, so the walk back stops at the first byte of another
  // form, or at the start of the text.
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return at;
}

// Gives the operations below one shared conversion for a failure to open the encryption.
Expected<std::shared_ptr<sdk::crypto::Encryption>, CoreError> opened(
    Expected<std::shared_ptr<sdk::crypto::Encryption>, sdk::Error> encryption) {
  if (!encryption)
    return unexpected(rpc::core_error_from_sdk(encryption.error()));
  return std::move(*encryption);
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto point = decode_at(text, begin);
    // Bytes that do not decode count as text: trimming stops there and keeps them.
    if (!point || !is_white_space(point->value))
      break;
    begin += point->size;
  }
  std::size_t end = text.size();
  // For text that is all white space, begin has already reached the end, so this loop does not run
  // and the result is empty.
  while (end > begin) {
    const std::size_t last = start_of_last(text, end);
    const auto point = decode_at(text, last);
    // The code point must end exactly at end. With a space followed by a stray 0x80, the walk back
    // lands on the space, whose length of 1 falls short of end, so both bytes are kept.
    if (!point || last + point->size != end || !is_white_space(point->value))
      break;
    end = last;
  }
  return std::string(text.substr(begin, end - begin));
}

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
boost::asio::awaitable<Expected<std::string, CoreError>> enable_recovery(
    const client::ClientState& state) {
  auto encryption = opened(co_await state.client->encryption());
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  auto key = co_await (*encryption)->enable_recovery();
  // Failures of the recovery step have their own conversion, apart from the one used for opening
  // the encryption.
  if (!key)
    co_return unexpected(rpc::core_error_from_recovery(key.error()));
  co_return std::move(*key);
}

boost::asio::awaitable<Expected<std::string, CoreError>> reset_recovery_key(
    const client::ClientState& state) {
  auto encryption = opened(co_await state.client->encryption());
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  auto key = co_await (*encryption)->reset_recovery_key();
  if (!key)
    co_return unexpected(rpc::core_error_from_recovery(key.error()));
  co_return std::move(*key);
}

boost::asio::awaitable<Expected<Unit, CoreError>> recover(const client::ClientState& state,
                                                          std::string input) {
  auto encryption = opened(co_await state.client->encryption());
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  // White space picked up at either end when the key was pasted or typed would otherwise count as
  // part of it.
  auto recovered = co_await (*encryption)->recover(trim_white_space(input));
  if (!recovered)
    co_return unexpected(rpc::core_error_from_recovery(recovered.error()));
  co_return Unit{};
}

boost::asio::awaitable<Expected<bool, CoreError>> key_backup_exists_on_server(
    const client::ClientState& state) {
  auto encryption = opened(co_await state.client->encryption());
  if (!encryption)
    co_return unexpected(std::move(encryption.error()));
  // This is a plain query and not a recovery step, so its errors go through the general SDK
  // conversion.
  auto exists = co_await (*encryption)->key_backup_exists_on_server();
  if (!exists)
    co_return unexpected(rpc::core_error_from_sdk(exists.error()));
  co_return *exists;
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::encryption
