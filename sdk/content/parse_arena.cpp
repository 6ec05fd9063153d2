/*
 * Hands out aligned pieces of malloc'd blocks and keeps `requested_` at or below `budget_`, so the
 * subtraction in the checks cannot wrap.
 */
#include "sdk/content/parse_arena.hpp"

#include <cstdlib>
#include <new>

namespace halvorsine::sdk::content {
namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kBlockSize = 64 * 1024;

std::size_t aligned(std::size_t size) {
  return (size + kAlignment - 1) & ~(kAlignment - 1);
}

}  // namespace

void ParseArena::FreeBlock::operator()(std::byte* block) const {
  std::free(block);
}

std::byte* ParseArena::new_block(std::size_t size) {
  auto* block = static_cast<std::byte*>(std::malloc(size));
  if (block == nullptr)
    give_up();
  blocks_.emplace_back(block);
  return block;
}

void ParseArena::give_up() {
  if (escape_ != nullptr)
    std::longjmp(*escape_, 1);
  throw std::bad_alloc();
}

void* ParseArena::allocate(std::size_t size) {
  // Tested before rounding, so a huge size is refused before `aligned` could wrap it to a small
  // one.
  if (size > budget_ - requested_)
    give_up();
  const std::size_t rounded = aligned(size == 0 ? 1 : size);
  if (rounded > budget_ - requested_)
    give_up();
  requested_ += rounded;
  // Above 16 KiB a request gets its own block, leaving the current block's remainder for later
  // small ones.
  if (rounded > kBlockSize / 4)
    return new_block(rounded);
  if (rounded > left_) {
    next_ = new_block(kBlockSize);
    left_ = kBlockSize;
  }
  void* result = next_;
  next_ += rounded;
  left_ -= rounded;
  return result;
}

}  // namespace halvorsine::sdk::content
