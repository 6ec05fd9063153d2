#pragma once

// A tiny SMTP server on loopback that keeps every message the test homeserver sends, so that a
// test can read the links in them (e-mail validation, password reset). It speaks just enough
// SMTP for one sender at a time and offers neither TLS nor authentication.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace halvorsine::test_homeserver {

class MailCatcher {
 public:
  // Listens on 127.0.0.1:`port`, once no other catcher of any process listens there (it waits
  // for the one that does to end). Throws std::runtime_error when the port cannot be bound.
  explicit MailCatcher(unsigned short port);
  ~MailCatcher();
  MailCatcher(const MailCatcher&) = delete;
  MailCatcher& operator=(const MailCatcher&) = delete;

  // The next message received (headers and body as sent, dot-stuffing undone). Throws
  // std::runtime_error when none comes within `timeout`.
  std::string next_message(std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  void serve();
  void converse(int connection);

  int port_lock_ = -1;
  int listener_ = -1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> messages_;
  bool stopping_ = false;
  std::thread thread_;
};

// The text of a mail with its base64 and quoted-printable parts decoded, for searching.
std::string readable_mail_text(const std::string& message);

}  // namespace halvorsine::test_homeserver
