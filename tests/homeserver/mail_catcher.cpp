/*
 * Runs a loopback mail server on a background thread and turns raw mails into searchable text. The
 * constructor takes a lock file for the port, binds the listener and starts serve(), which hands
 * one connection at a time to converse(). converse() splits the stream into lines and queues the
 * mails, and next_message() takes them out in order of arrival. The mutex guards the queue and the
 * stop flag, which both threads use. The destructor sets the flag, joins the thread and only then
 * closes the descriptors.
 */
#include "tests/homeserver/mail_catcher.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace halvorsine::test_homeserver {
namespace {

// The longest an idle serve() waits before it looks at stopping_ again, and so roughly what the
// destructor waits for it.
constexpr int kPollMs = 50;

// Loops because send() may take only part of the text. MSG_NOSIGNAL turns a closed peer into a
// failed call; without it SIGPIPE could end the whole test process.
bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Reads CRLF-terminated lines from one connection.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its CRLF; none when the peer closed or went quiet for too long.
  std::optional<std::string> next() {
    for (;;) {
      // Bytes after the CRLF stay buffered for the next call: "NOOP\r\nQU" gives "NOOP" and keeps
      // "QU" until the rest arrives.
      if (const auto end = buffer_.find("\r\n"); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      pollfd ready{fd_, POLLIN, 0};
      // The 30 seconds apply to each wait for more bytes, not to the line as a whole.
      if (::poll(&ready, 1, 30'000) <= 0)
        return std::nullopt;
      char chunk[4096];
      const auto got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0)
        return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// Without a space find() gives npos and the whole line is the verb: "quit" gives "QUIT", "mail
// FROM:<a>" gives "MAIL".
std::string upper_command(const std::string& line) {
  std::string verb = line.substr(0, line.find(' '));
  for (char& c : verb)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return verb;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// Collects six bits per character and emits a byte once eight are there. For "TWFu", T (19) and W
// (22) make 1238 with count 12; shifting right by 4 gives 77, "M", and four bits wait for the next
// character. High bits shifted out of `bits` were already emitted.
std::string decode_base64(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = base64_value(c);
    if (value < 0)
      continue;  // line breaks and padding
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

std::string decode_quoted_printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      // An "=" at the very end matches none of the branches and is dropped. "a=3Db" gives "a=b",
      // and "a=\r\nb" gives "ab".
      out.push_back(text[i]);
    } else if (text.substr(i + 1, 2) == "\r\n") {
      i += 2;  // a soft line break
    } else if (i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// Only the headers are lowered, so `header` must be passed in lower case.
bool has_header(std::string_view headers, std::string_view header) {
  std::string lower(headers);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(header) != std::string::npos;
}

// Tests run side by side, and the homeserver mails to one port: each catcher holds this lock
// while it listens, so the next one waits for the port instead of failing to bind it.
int take_port_lock(unsigned short port) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("halvorsine-mail-catcher-" + std::to_string(port) + ".lock");
  // O_CLOEXEC matters for the lock: a child process that inherited the descriptor would keep the
  // port locked after this catcher has closed its own copy.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::runtime_error("mail catcher: no lock file: " + std::string(std::strerror(errno)));
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // Saved first, since close() may change errno.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      throw std::runtime_error("mail catcher: cannot lock the port: " + reason);
    }
  }
  return fd;
}

}  // namespace

// The lock comes before the socket, so bind() does not compete with another catcher. A constructor
// that throws gets no destructor call, hence each failure path closes what is open by then.
MailCatcher::MailCatcher(unsigned short port) : port_lock_(take_port_lock(port)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    const std::string reason = std::strerror(errno);
    ::close(port_lock_);
    throw std::runtime_error("mail catcher: no socket: " + reason);
  }
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0) {
    const std::string reason = std::strerror(errno);
    ::close(listener_);
    ::close(port_lock_);
    throw std::runtime_error("mail catcher: cannot listen on port " + std::to_string(port) + ": " +
                             reason);
  }
  // Started last, when the listener is ready and no later step can throw with the thread running.
  thread_ = std::thread([this] { serve(); });
}

MailCatcher::~MailCatcher() {
  {
    // The inner scope releases the mutex before join(); serve() needs it to read the flag, so
    // holding it here would deadlock.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // A conversation in progress is finished first. The port lock is closed last, so that whoever
  // waits for it finds the listener gone.
  thread_.join();
  ::close(listener_);
  ::close(port_lock_);
}

std::string MailCatcher::next_message(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate returns at once for a mail that is already queued and ignores spurious wake-ups.
  if (!arrived_.wait_for(lock, timeout, [this] { return !messages_.empty(); }))
    throw std::runtime_error("mail catcher: no message arrived");
  std::string message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

void MailCatcher::serve() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        return;
    }
    pollfd ready{listener_, POLLIN, 0};
    // A time-out and an error both lead back to the check of the stop flag.
    if (::poll(&ready, 1, kPollMs) <= 0)
      continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0)
      continue;
    // Further clients wait in the listen backlog meanwhile.
    converse(connection);
    ::close(connection);
  }
}

void MailCatcher::converse(int connection) {
  LineReader lines(connection);
  if (!send_all(connection, "220 127.0.0.1 mail catcher\r\n"))
    return;
  while (auto line = lines.next()) {
    const std::string verb = upper_command(*line);
    if (verb == "QUIT") {
      send_all(connection, "221 bye\r\n");
      return;
    }
    if (verb == "DATA") {
      if (!send_all(connection, "354 end with a line holding only a dot\r\n"))
        return;
      std::string message;
      while (auto data = lines.next()) {
        if (*data == ".")
          break;
        // The sender doubles a leading dot so that text cannot look like the end marker: "..x"
        // becomes ".x" again.
        message += (data->starts_with('.') ? data->substr(1) : *data) + "\r\n";
      }
      {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
      }
      arrived_.notify_all();
      // Sent after queueing, so a sender that has seen this answer can rely on the mail being
      // available to next_message().
      if (!send_all(connection, "250 kept\r\n"))
        return;
      continue;
    }
    // The envelope is not kept, so RSET has nothing to undo. EHLO gets a single line that
    // announces no extensions, and verbs such as AUTH or STARTTLS get 502.
    const bool known = verb == "EHLO" || verb == "HELO" || verb == "MAIL" || verb == "RCPT" ||
                       verb == "RSET" || verb == "NOOP";
    if (!send_all(connection, known ? "250 127.0.0.1\r\n" : "502 not here\r\n"))
      return;
  }
}

std::string readable_mail_text(const std::string& message) {
  // Each part is its headers, a blank line and its body; the body ends at the next boundary
  // line ("--..."). Decoding every part whose headers name an encoding is enough for searching.
  std::string text;
  // For "A: b\r\n\r\nhi\r\n--x\r\n", blank is 4, the body runs from 8 to 10, and the boundary
  // line's CRLF at 15 sets start to 17, the size, which ends the loop with "hi\n".
  std::size_t start = 0;
  while (start < message.size()) {
    const auto blank = message.find("\r\n\r\n", start);
    if (blank == std::string::npos)
      break;
    const std::string_view headers(message.data() + start, blank - start);
    const auto body_start = blank + 4;
    auto body_end = message.find("\r\n--", body_start);
    if (body_end == std::string::npos)
      body_end = message.size();
    const std::string_view body(message.data() + body_start, body_end - body_start);
    if (has_header(headers, "content-transfer-encoding: base64"))
      text += decode_base64(body);
    else if (has_header(headers, "content-transfer-encoding: quoted-printable"))
      text += decode_quoted_printable(body);
    else
      text += body;
    text += "\n";
    // The next part's headers start after the boundary line.
    const auto next_line = message.find("\r\n", body_end + 2);
    // Also the way out after a last part without a boundary: body_end is then the size, and a
    // search from beyond it finds nothing.
    if (next_line == std::string::npos)
      break;
    start = next_line + 2;
  }
  // A message without any blank line comes back unchanged.
  return text.empty() ? message : text;
}

}  // namespace halvorsine::test_homeserver
