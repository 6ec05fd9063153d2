#pragma once

#include <cstdint>
#include <memory>

#include "apps/desktop/platform/linux/page_target.hpp"
#include "apps/desktop/rpc/shell_channel.hpp"

namespace halvorsine::desktop {

// A channel of the page in the main web view, bound to the page load that made it: once that
// page is gone (reloaded or closed), sends fail and nothing reaches the next page.
class PageChannel : public ShellChannel {
 public:
  PageChannel(std::shared_ptr<PageTarget> target, std::uint64_t generation, std::uint64_t id);
  bool send(std::string message) override;
  bool send_binary(std::vector<std::uint8_t> bytes) override;

 private:
  std::shared_ptr<PageTarget> target_;
  std::uint64_t generation_;
  std::uint64_t id_;
};

}  // namespace halvorsine::desktop
