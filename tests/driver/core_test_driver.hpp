#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/rpc/core_runtime.hpp"

namespace halvorsine::testing {

using Bytes = std::vector<std::uint8_t>;

// Builds a call frame as the page does: header length, JSON header, attachments.
Bytes make_call_frame(const std::string& method, std::optional<std::uint64_t> self,
                      const std::string& args_json, const std::vector<Bytes>& blobs = {});
// Builds a frame from a raw header text and raw trailing bytes (for malformed frames).
Bytes make_raw_frame(const std::string& header_json, const Bytes& tail = {});

// A call's answer, read back from the reply frame.
struct DriverAnswer {
  bool ok = false;
  std::string json;  // the result's JSON text, or the error text
  std::vector<Bytes> attachments;
};

// Reads a reply frame; throws std::runtime_error when it is not well formed.
DriverAnswer read_reply_frame(const Bytes& frame);

// Speaks to a real core exactly as the page does: call frames in, reply frames and "id:json"
// events out.
class CoreTestDriver {
 public:
  explicit CoreTestDriver(unsigned threads = 2);
  ~CoreTestDriver();

  // Sends one frame and waits for its answer (at most `timeout`; throws on time-out).
  DriverAnswer call_frame(Bytes frame, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  DriverAnswer call(const std::string& method, const std::string& args_json = "[]",
                    std::optional<std::uint64_t> self = std::nullopt,
                    const std::vector<Bytes>& blobs = {});

  void connect();  // as rpc_connect: reset, then a new channel
  void release(std::uint64_t handle);
  void cancel(std::uint64_t listener);

  // Every event received so far on the current channel, as (listener id, JSON text).
  std::vector<std::pair<std::uint64_t, std::string>> events() const;
  std::vector<std::string> events_for(std::uint64_t listener) const;
  // Waits until `listener` has at least `count` events; answers them (fewer on time-out).
  std::vector<std::string> wait_for_events(std::uint64_t listener, std::size_t count,
                                           std::chrono::milliseconds timeout = std::chrono::seconds(30));

  rpc::CoreRuntime& runtime() { return *runtime_; }

 private:
  class RecordingSink;
  std::shared_ptr<RecordingSink> sink_;
  std::unique_ptr<rpc::CoreRuntime> runtime_;
};

}  // namespace halvorsine::testing
