#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "apps/desktop/loopback/login_result_page.hpp"

namespace halvorsine::desktop {

struct ParkedListener;

// The listeners of browser sign-ins on 127.0.0.1: opened by `listen`, parked until one `wait`
// takes its port (or `cancel` closes it), then served until the first request whose target
// begins with "/callback", which gets the result page.
class LoopbackListeners {
 public:
  using Done = std::function<void(bool ok, std::string text)>;

  explicit LoopbackListeners(
      boost::asio::any_io_executor executor,
      std::chrono::steady_clock::duration wait_limit = std::chrono::seconds(900));
  ~LoopbackListeners();

  // Binds 127.0.0.1 at a port the system picks; answers the port or the system's error text.
  std::variant<std::uint16_t, std::string> listen(LoginPage page);
  // Serves the parked listener of `port` until its callback; `done` gets the redirect address
  // ("http://127.0.0.1:" + port + target), or "not listening", "timed out" or the system's
  // error text. `focus` runs after the result page was written.
  void wait(std::uint16_t port, std::function<void()> focus, Done done);
  // Closes the parked listener of `port`, if any; a running wait goes on.
  void cancel(std::uint16_t port);

 private:
  boost::asio::any_io_executor executor_;
  std::chrono::steady_clock::duration wait_limit_;
  std::mutex mutex_;
  std::map<std::uint16_t, std::shared_ptr<ParkedListener>> parked_;
};

}  // namespace halvorsine::desktop
