#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvorsine::desktop {

// The one way a command answers the page. Thread-safe: an asynchronous command answers from
// whichever thread finishes it; exactly one of the three is called, once.
class CommandReply {
 public:
  virtual ~CommandReply() = default;
  virtual void answer_json(std::string json_text) = 0;
  virtual void answer_bytes(std::vector<std::uint8_t> bytes) = 0;
  virtual void fail(std::string error_text) = 0;
};

enum class CommandBodyKind { json_arguments, raw_bytes };

// One command as the page sent it: the name, the body (a JSON object of named arguments, or
// raw bytes for `rpc_call`) and the reply.
struct CommandCall {
  std::string name;
  CommandBodyKind body_kind = CommandBodyKind::json_arguments;
  std::vector<std::uint8_t> body;
  std::shared_ptr<CommandReply> reply;
};

}  // namespace halvorsine::desktop
