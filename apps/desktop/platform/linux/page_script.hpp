#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/desktop/platform/linux/page_target.hpp"

namespace halvorsine::desktop {

// Hands one message to the channel `channel_id` of the page, if that page is still loaded.
// Main thread only.
void deliver_to_page_channel(PageTarget& target, std::uint64_t generation, std::uint64_t channel_id,
                             const std::string& message);

// Hands one binary message to the channel `channel_id` of the page, which receives it as a
// Uint8Array, if that page is still loaded. Main thread only.
void deliver_bytes_to_page_channel(PageTarget& target, std::uint64_t generation,
                                   std::uint64_t channel_id,
                                   const std::vector<std::uint8_t>& bytes);

// Emits the shell event `name` with the JSON `payload_json` to the page now loaded. Main
// thread only; failures are ignored.
void emit_page_event(PageTarget& target, const std::string& name, const std::string& payload_json);

}  // namespace halvorsine::desktop
