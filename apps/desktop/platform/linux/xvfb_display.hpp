#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace halvorsine::desktop::testing {

// The strings as the null-terminated array that posix_spawn takes; `strings` must outlive it.
inline std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A private X server for one test, on a display number the server picks itself.
class XvfbDisplay {
 public:
  explicit XvfbDisplay(std::string screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd_text,     "-screen",
                                     "0",    screen,       "-nolisten", "tcp"};
    auto argv = c_strings(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!spawned) {
      pid_ = -1;
      close(fds[0]);
      return;
    }
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
      name_ = ":" + number;
  }
  ~XvfbDisplay() {
    for (auto pid = helpers_.rbegin(); pid != helpers_.rend(); ++pid)
      stop(*pid);
    if (pid_ > 0)
      stop(pid_);
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // The display name (":N"), or none when the server could not start.
  const std::optional<std::string>& name() const { return name_; }

  pid_t pid() const { return pid_; }

  // Runs a command line with this display; answers whether it exited with 0.
  bool run(const std::string& command) const {
    return std::system(("DISPLAY=" + name_.value_or("") + " " + command).c_str()) == 0;
  }

  // Starts a program on this display (such as a window manager) that lives as long as the
  // server; answers whether it started.
  bool start(const std::string& program) {
    const std::string display = "DISPLAY=" + name_.value_or("");
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry; ++entry) {
      if (std::string_view(*entry).substr(0, 8) != "DISPLAY=")
        env_text.emplace_back(*entry);
    }
    env_text.push_back(display);
    auto env = c_strings(env_text);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const bool spawned =
        posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (spawned)
      helpers_.push_back(pid);
    return spawned;
  }

 private:
  static void stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

  pid_t pid_ = -1;
  std::vector<pid_t> helpers_;
  std::optional<std::string> name_;
};

}  // namespace halvorsine::desktop::testing
