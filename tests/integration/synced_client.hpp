#pragma once

// Two users, with A signed in through the core and synced before the test begins; calls go to
// A's `HalvorClient`.

#include <string>

#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {

class SyncedClient : public TwoUsers {
 protected:
  void SetUp() override {
    TwoUsers::SetUp();
    client_ = sign_in_a();
    start_and_wait_synced(client_);
  }

  Answer client_call(const std::string& method, const json& arguments) {
    return call("HalvorClient." + method, arguments, client_);
  }

  static void expect_null(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << answer.value;
  }

  // A failure with `code`, and with `message` when one is given.
  static void expect_error(const Answer& answer, const std::string& code,
                           const std::string& message = "") {
    EXPECT_FALSE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("code", ""), code) << answer.value;
    if (!message.empty()) {
      EXPECT_EQ(answer.value.value("message", ""), message) << answer.value;
    }
  }

  std::uint64_t client_ = 0;
};

}  // namespace halvorsine::integration
