/*
 * Runs a throwaway sound server as a child process for the lifetime of one object. The constructor
 * makes a temporary folder, spawns the server with its socket there and blocks until a client
 * command succeeds; only then is the address set. The destructor stops the process and deletes the
 * folder, also when the start failed halfway.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/desktop/platform/linux/xvfb_display.hpp"

namespace halvorsine::desktop::testing {

// A private PulseAudio server for one test, with one null sink that plays nowhere, reachable
// through the socket that `address()` names.
class PulseServer {
 public:
  PulseServer() {
    char folder[] = "/tmp/halvorsine-pulse-XXXXXX";
    if (!mkdtemp(folder))
      return;
    folder_ = folder;
    const std::string socket = folder_ + "/native";
    // With -n the server skips its default script, so just the two modules below are loaded. An
    // idle time of -1 keeps it running while no client is connected.
    std::vector<std::string> args = {
        "pulseaudio",
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--use-pid-file=no",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket,
        "--load=module-null-sink sink_name=test_sink rate=48000"};
    // The child gets this environment alone, which points its home and runtime folders into the
    // temporary one.
    std::vector<std::string> env_text = {"HOME=" + folder_, "PULSE_RUNTIME_PATH=" + folder_,
                                         "XDG_RUNTIME_DIR=" + folder_, "PATH=/usr/bin:/bin"};
    auto argv = c_strings(args);
    auto env = c_strings(env_text);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), env.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0)
      return;
    // Ready once a client gets an answer on its socket.
    const std::string probe = "pactl --server=unix:" + socket + " info >/dev/null 2>&1";
    // Up to 3000 tries with 10 ms pauses: at least 30 s before giving up with no address.
    for (int i = 0; i < 3000; ++i) {
      if (std::system(probe.c_str()) == 0) {
        address_ = "unix:" + socket;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Reaps the child, so the server is gone before its folder is deleted.
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty())
      std::filesystem::remove_all(folder_);
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // The server's address for PULSE_SERVER, or none when it could not start.
  const std::optional<std::string>& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string folder_;
  std::optional<std::string> address_;
};

}  // namespace halvorsine::desktop::testing
