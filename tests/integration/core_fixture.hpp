#pragma once

// What every integration test of the core starts from: a core behind the test driver, a fresh
// data directory for the account stores, and calls written as the page writes them.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/client/client_environment.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "tests/driver/core_test_driver.hpp"

namespace halvorsine::integration {

using nlohmann::json;

// A call's answer: the result, or the error object ({"code", "message"[, "errcode"]}).
struct Answer {
  bool ok = false;
  json value;
};

class CoreFixture : public ::testing::Test {
 protected:
  void SetUp() override { client::set_client_environment(environment()); }
  void TearDown() override { client::set_client_environment({}); }

  // The environment the core's clients are built with; tests may point discovery elsewhere.
  virtual client::ClientEnvironment environment() { return {data_.path(), {}, false}; }

  Answer call(const std::string& method, const json& args,
              std::optional<std::uint64_t> self = std::nullopt) {
    const auto answer = driver_.call(method, args.dump(), self);
    return {answer.ok, json::parse(answer.json)};
  }

  // The handle of a `HalvorClient` answer; fails the test for anything else.
  static std::uint64_t handle_of(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value.value("$class", ""), "HalvorClient") << answer.value;
    return answer.value.value("$handle", std::uint64_t{0});
  }

  static json store_config(const std::string& location, const json& passphrase = nullptr) {
    json config = {{"location", location}};
    if (!passphrase.is_null())
      config["passphrase"] = passphrase;
    return config;
  }

  const std::filesystem::path& data_directory() const { return data_.path(); }

  // Checks `done` every 50 ms until it holds, at most `patience`; answers whether it held.
  static bool poll_until(const std::function<bool()>& done,
                         std::chrono::seconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  sdk::store::testing::TempDirectory data_;
  testing::CoreTestDriver driver_;
};

// The positional arguments of a call, as one JSON array.
template <class... Values>
json args(Values&&... values) {
  json list = json::array();
  (list.push_back(json(std::forward<Values>(values))), ...);
  return list;
}

inline json error(const std::string& code, const std::string& message) {
  return {{"code", code}, {"message", message}};
}

}  // namespace halvorsine::integration
