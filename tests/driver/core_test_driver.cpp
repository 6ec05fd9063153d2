/*
 * Drives a core runtime from a test by packing calls into binary frames, waiting for the
 * asynchronous answers and unpacking the reply frames. Events take a separate path: the runtime
 * hands them to a recording sink, which stores them under a mutex and wakes waiting tests.
 * Connecting empties that record, so a test reads its events before it connects again.
 */
#include "tests/driver/core_test_driver.hpp"

#include <future>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/rpc/event_sink.hpp"

namespace halvorsine::testing {
namespace {

void append_u32_le(Bytes& out, std::uint32_t value) {
  // The lowest byte goes first: 0x01020304 is written as 4, 3, 2, 1.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t read_u32_le(const Bytes& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) throw std::runtime_error("reply frame too short");
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

}  // namespace

// The length prefix covers the header text alone; the tail runs to the end of the frame. Neither
// part is checked, so a test can send a header that is not JSON.
Bytes make_raw_frame(const std::string& header_json, const Bytes& tail) {
  Bytes frame;
  append_u32_le(frame, static_cast<std::uint32_t>(header_json.size()));
  frame.insert(frame.end(), header_json.begin(), header_json.end());
  frame.insert(frame.end(), tail.begin(), tail.end());
  return frame;
}

Bytes make_call_frame(const std::string& method, std::optional<std::uint64_t> self,
                      const std::string& args_json, const std::vector<Bytes>& blobs) {
  nlohmann::json header;
  header["method"] = method;
  header["self"] = self ? nlohmann::json(*self) : nlohmann::json(nullptr);
  // The arguments go in as a string that holds JSON text, not as a nested array, so dump() escapes
  // their quotes.
  header["args"] = args_json;
  header["blobs"] = nlohmann::json::array();
  Bytes tail;
  for (const Bytes& blob : blobs) {
    // The header lists the blob sizes in order, and they are the only marks of where one blob ends
    // in the joined tail.
    header["blobs"].push_back(blob.size());
    tail.insert(tail.end(), blob.begin(), blob.end());
  }
  return make_raw_frame(header.dump(), tail);
}

// The layout is JSON length, JSON, attachment count, then a length and the bytes for each
// attachment. With 2 bytes of JSON and one attachment of 3, the count is at offset 6, the length
// at 10, the data at 14 and the end at 17.
DriverAnswer read_reply_frame(const Bytes& frame) {
  DriverAnswer answer{true, {}, {}};
  const std::uint32_t json_length = read_u32_le(frame, 0);
  if (4 + std::size_t{json_length} > frame.size()) throw std::runtime_error("reply JSON past the end");
  answer.json.assign(frame.begin() + 4, frame.begin() + 4 + json_length);
  std::size_t offset = 4 + json_length;
  const std::uint32_t count = read_u32_le(frame, offset);
  offset += 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = read_u32_le(frame, offset);
    offset += 4;
    if (offset + length > frame.size()) throw std::runtime_error("attachment past the end");
    answer.attachments.emplace_back(frame.begin() + offset, frame.begin() + offset + length);
    offset += length;
  }
  // Leftover bytes mean that the lengths and the frame disagree, so they are an error too.
  if (offset != frame.size()) throw std::runtime_error("reply frame has trailing bytes");
  return answer;
}

class CoreTestDriver::RecordingSink : public rpc::EventSink {
 public:
  void send(rpc::ListenerId listener, std::string json_text) override {
    std::lock_guard lock(mutex_);
    // Events that arrive before the first connect are dropped.
    if (!connected_) return;
    events_.emplace_back(listener, std::move(json_text));
    changed_.notify_all();
  }
  void reconnect() {
    std::lock_guard lock(mutex_);
    connected_ = true;
    events_.clear();
  }
  std::vector<std::pair<std::uint64_t, std::string>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> wait_for(std::uint64_t listener, std::size_t count,
                                    std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::vector<std::string> found;
    // The predicate runs with the lock held and rebuilds `found` on each check. It is also
    // evaluated at the time-out, so the caller then gets the events that did arrive.
    changed_.wait_for(lock, timeout, [&] {
      found.clear();
      for (const auto& [id, json] : events_) {
        if (id == listener) found.push_back(json);
      }
      return found.size() >= count;
    });
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::vector<std::pair<std::uint64_t, std::string>> events_;
};

// sink_ is declared before runtime_, so it exists when the runtime is built and the driver's
// reference to it outlasts the runtime.
CoreTestDriver::CoreTestDriver(unsigned threads)
    : sink_(std::make_shared<RecordingSink>()),
      runtime_(std::make_unique<rpc::CoreRuntime>(sink_, threads)) {
  connect();
}

CoreTestDriver::~CoreTestDriver() = default;

DriverAnswer CoreTestDriver::call_frame(Bytes frame, std::chrono::milliseconds timeout) {
  // The callback shares ownership of the promise, because it may still run after a time-out has
  // thrown and this frame is gone.
  auto promise = std::make_shared<std::promise<rpc::CallAnswer>>();
  auto future = promise->get_future();
  runtime_->call(std::move(frame), [promise](rpc::CallAnswer answer) { promise->set_value(std::move(answer)); });
  if (future.wait_for(timeout) != std::future_status::ready) throw std::runtime_error("call timed out");
  rpc::CallAnswer answer = future.get();
  // A failed call is returned, not thrown, with its error text in the `json` field.
  if (!answer.ok) return DriverAnswer{false, std::move(answer.error_text), {}};
  return read_reply_frame(answer.reply_frame);
}

DriverAnswer CoreTestDriver::call(const std::string& method, const std::string& args_json,
                                  std::optional<std::uint64_t> self, const std::vector<Bytes>& blobs) {
  return call_frame(make_call_frame(method, self, args_json, blobs));
}

void CoreTestDriver::connect() {
  runtime_->connect();
  sink_->reconnect();
}

void CoreTestDriver::release(std::uint64_t handle) { runtime_->release(handle); }

void CoreTestDriver::cancel(std::uint64_t listener) { runtime_->cancel(listener); }

std::vector<std::pair<std::uint64_t, std::string>> CoreTestDriver::events() const {
  return sink_->events();
}

std::vector<std::string> CoreTestDriver::events_for(std::uint64_t listener) const {
  std::vector<std::string> found;
  // The sink returns a copy made under its lock, so this loop does not hold up senders.
  for (const auto& [id, json] : sink_->events()) {
    if (id == listener) found.push_back(json);
  }
  return found;
}

std::vector<std::string> CoreTestDriver::wait_for_events(std::uint64_t listener, std::size_t count,
                                                         std::chrono::milliseconds timeout) {
  return sink_->wait_for(listener, count, timeout);
}

}  // namespace halvorsine::testing
