#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/rpc/event_sink.hpp"

namespace halvorsine::rpc {

class RpcHub;

// The answer of one `rpc_call`: the reply frame on success, else the error text (the JSON of
// an `RpcError`, which the page parses).
struct CallAnswer {
  bool ok = false;
  std::vector<std::uint8_t> reply_frame;
  std::string error_text;
};

// The core as the shell sees it: the asynchronous runtime (one io_context run by a few
// threads), the RPC hub, and the four entry points of the call bridge.
class CoreRuntime {
 public:
  CoreRuntime(std::shared_ptr<EventSink> sink, unsigned threads);
  ~CoreRuntime();  // stops the runtime and joins its threads
  CoreRuntime(const CoreRuntime&) = delete;
  CoreRuntime& operator=(const CoreRuntime&) = delete;

  // Runs one call frame as its own task; `done` is called once, on a runtime thread.
  void call(std::vector<std::uint8_t> frame, std::function<void(CallAnswer)> done);
  // A page (re)loaded: forgets every object, listener and early cancellation of the last one.
  // The caller installs the new event channel after this returns.
  void connect();
  void release(std::uint64_t handle);
  void cancel(std::uint64_t listener);

  const std::shared_ptr<RpcHub>& hub() const;
  boost::asio::any_io_executor executor() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace halvorsine::rpc
