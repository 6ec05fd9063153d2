/*
 * Checks the page generation twice: a send refuses at once when the bound load is gone, and the
 * delivery on the main thread compares again, since a new page may commit while the message waits
 * in the queue. A true result means queued, not delivered.
 */
#include "apps/desktop/platform/linux/page_channel.hpp"

#include "apps/desktop/platform/linux/main_thread.hpp"
#include "apps/desktop/platform/linux/page_script.hpp"

namespace halvorsine::desktop {

PageChannel::PageChannel(std::shared_ptr<PageTarget> target, std::uint64_t generation,
                         std::uint64_t id)
    : target_(std::move(target)), generation_(generation), id_(id) {}

bool PageChannel::send(std::string message) {
  if (target_->generation.load() != generation_)
    return false;
  // The captured copies let the queued delivery outlive this channel.
  run_on_main_thread(
      [target = target_, generation = generation_, id = id_, message = std::move(message)] {
        deliver_to_page_channel(*target, generation, id, message);
      });
  return true;
}

bool PageChannel::send_binary(std::vector<std::uint8_t> bytes) {
  if (target_->generation.load() != generation_)
    return false;
  run_on_main_thread(
      [target = target_, generation = generation_, id = id_, bytes = std::move(bytes)] {
        deliver_bytes_to_page_channel(*target, generation, id, bytes);
      });
  return true;
}

}  // namespace halvorsine::desktop
