#pragma once

#include <atomic>

#include "apps/desktop/lib/command_call.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace halvorsine::desktop {

// Answers a command request of the page: 200 with JSON or raw bytes, or 400 with the
// failure text. Callable from any thread; the request is finished on the main thread.
class WebKitCommandReply : public CommandReply {
 public:
  explicit WebKitCommandReply(WebKitURISchemeRequest* request);
  ~WebKitCommandReply() override;

  void answer_json(std::string json_text) override;
  void answer_bytes(std::vector<std::uint8_t> bytes) override;
  void fail(std::string error_text) override;

 private:
  void finish(unsigned status, const char* content_type, std::vector<std::uint8_t> body);

  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

}  // namespace halvorsine::desktop
