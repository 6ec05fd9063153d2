/*
 * Runs a program with its stdout redirected into a pipe and gathers what it prints, line by line,
 * on a background thread. The constructor forks the child before it starts the thread, and queries
 * read the shared list under the mutex while output may still arrive. Destruction ends the child
 * first, so that the pipe can close and the thread can be joined.
 */
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace halvorsine::integration {

// A helper program as a child process: its stdout lines, gathered by a thread, and its end.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> arguments) {
    int out[2];
    if (::pipe(out) != 0)
      throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (auto& argument : arguments)
        argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    // Started in the body, when the mutex and list declared after the thread already exist. The
    // loop needs the parent's write end closed to see end of file.
    reader_ = std::thread([this, fd = out[0]] {
      std::string pending;
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(n));
        // A read may end mid-line: after "rea" and "dy\nx", "ready" is stored and "x" waits for
        // its newline.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
          std::lock_guard lock(mutex_);
          lines_.push_back(pending.substr(0, end));
          pending.erase(0, end + 1);
        }
      }
      ::close(fd);
    });
  }
  ~ChildProcess() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    reader_.join();
  }

  bool said(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  // Every line said so far.
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  pid_t pid_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace halvorsine::integration
