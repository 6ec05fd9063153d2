#pragma once

// Catching what the program logs, to check that no secret ever reaches the log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorsine::integration {

// Everything the program logs while it lives: every logger writes to standard error, which goes
// to a file meanwhile. All levels are on.
class LogCapture {
 public:
  explicit LogCapture(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    spdlog::set_level(spdlog::level::trace);
  }
  ~LogCapture() { finish(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Puts standard error back (once) and answers everything logged meanwhile.
  std::string finish() {
    if (saved_ >= 0) {
      spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
      spdlog::set_level(spdlog::level::info);
    }
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// Fails the test for each named secret that is empty (it proves nothing) or found in `log`.
inline void expect_no_secret_in(const std::string& log,
                                const std::vector<std::pair<std::string, std::string>>& secrets) {
  for (const auto& [what, secret] : secrets) {
    ASSERT_FALSE(secret.empty()) << what;
    EXPECT_EQ(log.find(secret), std::string::npos) << what << " is in the log";
  }
}

}  // namespace halvorsine::integration
