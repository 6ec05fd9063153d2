#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/desktop/lib/command_call.hpp"

namespace halvorsine::devhost {

// A command's answer as the connection writes it.
struct CommandAnswer {
  unsigned status = 200;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Where a command's answer lands, on the connection's executor; the timer is cancelled when it
// does, which wakes the connection waiting for it.
struct AnswerSlot {
  explicit AnswerSlot(boost::asio::any_io_executor executor)
      : wake(std::move(executor), boost::asio::steady_timer::time_point::max()) {}
  std::optional<CommandAnswer> answer;
  boost::asio::steady_timer wake;
};

// The command reply of the dev host: the same statuses and bodies as the shell's (JSON or raw
// bytes with 200, the failure text with 400; 500 when a command drops its reply unanswered).
// Answers from any thread are handed to the connection's executor.
class DevHostCommandReply : public desktop::CommandReply {
 public:
  explicit DevHostCommandReply(std::shared_ptr<AnswerSlot> slot);
  ~DevHostCommandReply() override;

  void answer_json(std::string json_text) override;
  void answer_bytes(std::vector<std::uint8_t> bytes) override;
  void fail(std::string error_text) override;

 private:
  void deliver(CommandAnswer answer);

  std::shared_ptr<AnswerSlot> slot_;
  std::atomic<bool> answered_{false};
};

}  // namespace halvorsine::devhost
