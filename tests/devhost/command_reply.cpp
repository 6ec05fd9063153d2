/*
 * Passes the first answer a command gives to the connection waiting on the slot. Each kind of
 * answer, and the destructor's, goes through one delivery step that drops whatever comes later.
 */
#include "tests/devhost/command_reply.hpp"

#include <boost/asio/post.hpp>

namespace halvorsine::devhost {

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

DevHostCommandReply::DevHostCommandReply(std::shared_ptr<AnswerSlot> slot)
    : slot_(std::move(slot)) {}

DevHostCommandReply::~DevHostCommandReply() {
  deliver({500, "text/plain; charset=utf-8", bytes_of("the command ended without an answer")});
}

void DevHostCommandReply::answer_json(std::string json_text) {
  deliver({200, "application/json", bytes_of(json_text)});
}

void DevHostCommandReply::answer_bytes(std::vector<std::uint8_t> bytes) {
  deliver({200, "application/octet-stream", std::move(bytes)});
}

void DevHostCommandReply::fail(std::string error_text) {
  deliver({400, "text/plain; charset=utf-8", bytes_of(error_text)});
}

void DevHostCommandReply::deliver(CommandAnswer answer) {
  // The atomic exchange picks one winner when threads race, and silences the destructor after a
  // real answer.
  if (answered_.exchange(true))
    return;
  auto executor = slot_->wake.get_executor();
  // The answer is set before the cancel, so the woken connection finds it. The handler shares the
  // slot, which may outlive this reply.
  boost::asio::post(executor, [slot = slot_, answer = std::move(answer)]() mutable {
    slot->answer = std::move(answer);
    slot->wake.cancel();
  });
}

}  // namespace halvorsine::devhost
