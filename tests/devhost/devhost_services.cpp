/*
 * Gives a command its page's channel, or null when it named no page, and a fixed window state.
 */
#include "tests/devhost/devhost_services.hpp"

namespace halvorsine::devhost {

std::shared_ptr<desktop::ShellChannel> DevHostServices::page_channel(std::uint64_t id) {
  if (!page_)
    return nullptr;
  return sockets_.channel(*page_, id);
}

desktop::WindowState DevHostServices::window_state() {
  desktop::WindowState state;
  state.focused = true;
  return state;
}

}  // namespace halvorsine::devhost
