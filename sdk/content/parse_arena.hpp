#pragma once

#include <csetjmp>
#include <cstddef>
#include <memory>
#include <vector>

namespace halvorsine::sdk::content {

// The memory of one HTML parse: a bump allocator with a byte budget. Everything the parser
// allocates lives here and is released at once with the arena, so no parse tree is ever walked to
// be freed. When a request would go over the budget the arena jumps back to the point set with
// `escape_to` (the parser is C code and holds no resources of its own outside the arena).
class ParseArena {
 public:
  explicit ParseArena(std::size_t budget) : budget_(budget) {}
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  void escape_to(std::jmp_buf* escape) { escape_ = escape; }
  void* allocate(std::size_t size);
  std::size_t bytes_requested() const { return requested_; }

 private:
  struct FreeBlock {
    void operator()(std::byte* block) const;
  };

  std::byte* new_block(std::size_t size);
  [[noreturn]] void give_up();

  std::size_t budget_;
  std::size_t requested_ = 0;
  std::jmp_buf* escape_ = nullptr;
  std::vector<std::unique_ptr<std::byte, FreeBlock>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace halvorsine::sdk::content
