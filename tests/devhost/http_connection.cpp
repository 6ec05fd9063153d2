/*
 * Serves one connection of the dev host: a loop reads a request, has the guard check it, and
 * answers with the entry page, the token exchange, a command's result or a file of the page. A
 * command answers through a slot shared with its reply, and the connection's coroutine waits on
 * that slot before it writes. An accepted WebSocket upgrade takes the stream away and ends the
 * loop. The connections share the context by reference, so it must outlive them.
 */
#include "tests/devhost/http_connection.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <charconv>
#include <chrono>
#include <string>
#include <string_view>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/lib/dispatch_command.hpp"
#include "tests/devhost/command_reply.hpp"
#include "tests/devhost/devhost_services.hpp"
#include "tests/devhost/page_socket.hpp"

namespace halvorsine::devhost {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Awaits hand errors back as values, so a closed connection or a cancelled timer is not thrown as
// an exception.
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);
// Calls carry attachments (media uploads), so bodies may be large.
constexpr std::uint64_t kMaxBody = 256ull * 1024 * 1024;
constexpr auto kReadLimit = std::chrono::minutes(5);
constexpr auto kWriteLimit = std::chrono::minutes(5);

using Request = http::request<http::vector_body<std::uint8_t>>;
using Response = http::response<http::vector_body<std::uint8_t>>;

// The script clears the fragment from the address before it sends the token, and replaces this
// page in the history, so going back doesn't return to it.
constexpr std::string_view kEnterPage = R"(<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Halvorsine dev host</title></head>
<body>
<p id="state">Opening the page&hellip;</p>
<script>
  const token = location.hash.slice(1);
  history.replaceState(null, '', location.pathname);
  fetch('/__devhost/session', { method: 'POST', body: token }).then((response) => {
    if (response.ok) location.replace('/');
    else document.getElementById('state').textContent = 'This dev host refused the token.';
  });
</script>
</body>
</html>
)";

std::optional<std::string> header(const Request& request, std::string_view name) {
  const auto found = request.find(beast::string_view(name.data(), name.size()));
  if (found == request.end())
    return std::nullopt;
  return std::string(found->value());
}

RequestFacts facts_of(const Request& request) {
  RequestFacts facts;
  facts.host = header(request, "Host");
  facts.origin = header(request, "Origin");
  // A request may carry several Cookie fields; each becomes an entry of its own.
  const auto [first, last] = request.equal_range(http::field::cookie);
  for (auto field = first; field != last; ++field)
    facts.cookies.emplace_back(field->value());
  return facts;
}

// Returns a view into the request's target, valid only as long as the request. "/app.js?v=1" gives
// "/app.js"; without a mark, npos keeps the whole target.
std::string_view path_of(const Request& request) {
  const std::string_view target(request.target().data(), request.target().size());
  return target.substr(0, target.find_first_of("?#"));
}

Response respond(const Request& request, CommandAnswer answer) {
  Response response(static_cast<http::status>(answer.status), request.version());
  response.set(http::field::content_type, answer.content_type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.body() = std::move(answer.body);
  // Follows the client's wish, which the connection loop reads back to decide whether to go on.
  response.keep_alive(request.keep_alive());
  // Must come after the body is set, as it derives the content length from it.
  response.prepare_payload();
  return response;
}

Response respond_text(const Request& request, unsigned status, std::string_view text) {
  return respond(request, {status, "text/plain; charset=utf-8",
                           std::vector<std::uint8_t>(text.begin(), text.end())});
}

Response refuse(const Request& request, Verdict verdict) {
  return respond_text(request, 403, verdict_text(verdict));
}

// A document may be framed only by the page's own origin, like the shell's documents.
void frame_only_by_own_origin(Response& response) {
  response.set("X-Frame-Options", "SAMEORIGIN");
  response.set("Content-Security-Policy", "frame-ancestors 'self'");
}

Response enter_page(const Request& request) {
  auto response = respond_text(request, 200, kEnterPage);
  // Replaces the plain-text type that respond_text has set.
  response.set(http::field::content_type, "text/html; charset=utf-8");
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'unsafe-inline'; connect-src 'self'; "
               "frame-ancestors 'none'");
  return response;
}

Response exchange_token(const Request& request, const RequestGuard& guard) {
  const std::string_view body(reinterpret_cast<const char*>(request.body().data()),
                              request.body().size());
  if (!guard.token_matches(body))
    return refuse(request, Verdict::no_token);
  // The entry page's script takes this status as success and moves on to "/", where the browser
  // sends the new cookie along.
  auto response = respond(request, {204, "text/plain; charset=utf-8", {}});
  response.set(http::field::set_cookie, guard.session_cookie());
  return response;
}

std::optional<std::uint64_t> page_of(const Request& request) {
  const auto text = header(request, kPageHeader);
  if (!text)
    return std::nullopt;
  std::uint64_t page = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), page);
  // The whole text must be a number: "12" gives 12, while "12a" stops before the end and gives
  // none, as do an empty text, "-1" and a value beyond 64 bits.
  if (error != std::errc() || end != text->data() + text->size())
    return std::nullopt;
  return page;
}

asio::awaitable<Response> run_command(Request request, DevHostContext& context) {
  if (request.method() != http::verb::post)
    co_return respond_text(request, 405, "commands are POST requests");
  const auto marker = header(request, desktop::kCommandMarkerHeader);
  if (!marker || *marker != "1")
    co_return respond_text(request, 403, "commands carry the page's marker header");

  desktop::CommandCall call;
  // `answer` has already matched the prefix; on a path shorter than it, substr would throw.
  call.name = std::string(path_of(request).substr(desktop::kCommandPathPrefix.size()));
  const auto content_type = header(request, "Content-Type");
  // Only the start of the type is compared, so parameters after it don't matter. A missing or
  // different type means JSON arguments.
  call.body_kind = content_type && content_type->rfind("application/octet-stream", 0) == 0
                       ? desktop::CommandBodyKind::raw_bytes
                       : desktop::CommandBodyKind::json_arguments;
  call.body = std::move(request.body());

  // The slot uses this coroutine's executor, where the reply posts its answer. Its timer is set to
  // the end of time, so the wait ends through the reply's cancel. An answer that lands before the
  // wait begins is found by the loop's check.
  auto slot = std::make_shared<AnswerSlot>(co_await asio::this_coro::executor);
  {
    // This reference must end with the block. Held during the wait, it would keep a dropped reply
    // alive, its destructor would never answer 500, and the loop would not end.
    auto reply = std::make_shared<DevHostCommandReply>(slot);
    call.reply = reply;
    // Copied because the call is moved away before the error text needs the name.
    const std::string name = call.name;
    // Lives only until the dispatch returns, so a command that goes on afterwards must not keep a
    // reference to it.
    DevHostServices services(context.sockets, page_of(request), context.credentials);
    desktop::ShellContext shell{context.state, services};
    if (!desktop::dispatch_command(std::move(call), shell))
      reply->fail("unknown command " + name);
  }
  // Every holder of the reply but the command is gone; it answers, or its end answers 500.
  while (!slot->answer)
    co_await slot->wake.async_wait(kUseTuple);
  co_return respond(request, std::move(*slot->answer));
}

Response serve_file(const Request& request, const PageFiles& page) {
  if (request.method() != http::verb::get)
    return respond_text(request, 405, "method not allowed");
  // Passes the whole target, query included, unlike the path that `answer` compares.
  auto file = page.find(std::string_view(request.target().data(), request.target().size()));
  if (!file)
    return respond_text(request, 404, "not found");
  auto response =
      respond(request, {200, std::move(file->content_type),
                        std::vector<std::uint8_t>(file->body.begin(), file->body.end())});
  if (file->document)
    frame_only_by_own_origin(response);
  return response;
}

asio::awaitable<Response> answer(Request request, DevHostContext& context) {
  const auto facts = facts_of(request);
  // A view into `request`, not to be used once the request has been moved into run_command.
  const auto path = path_of(request);
  // The entry page and the token exchange come before the cookie exists: they check the place
  // only, and the exchange needs the token itself.
  if (path == kEnterPath || path == kSessionPath) {
    if (const auto verdict = context.guard.check_place(facts); verdict != Verdict::allowed)
      co_return refuse(request, verdict);
    if (path == kEnterPath) {
      co_return request.method() == http::verb::get
          ? enter_page(request)
          : respond_text(request, 405, "method not allowed");
    }
    co_return request.method() == http::verb::post
        ? exchange_token(request, context.guard)
        : respond_text(request, 405, "method not allowed");
  }
  // Must stay ahead of everything below, so that commands and files alike need the full check.
  if (const auto verdict = context.guard.check(facts); verdict != Verdict::allowed)
    co_return refuse(request, verdict);
  if (path.rfind(desktop::kCommandPathPrefix, 0) == 0)
    co_return co_await run_command(std::move(request), context);
  // Real upgrades are sorted out in serve_connection, so this is a plain request to the socket
  // path.
  if (path == kSocketPath)
    co_return respond_text(request, 400, "expected a WebSocket upgrade");
  co_return serve_file(request, context.page);
}

// An upgrade passes the same guard as any request; only the socket path upgrades.
std::optional<Response> refuse_upgrade(const Request& request, const DevHostContext& context) {
  if (const auto verdict = context.guard.check(facts_of(request)); verdict != Verdict::allowed)
    return refuse(request, verdict);
  if (path_of(request) != kSocketPath)
    return respond_text(request, 404, "not found");
  return std::nullopt;
}

}  // namespace

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
asio::awaitable<void> serve_connection(asio::ip::tcp::socket socket, DevHostContext& context) {
  beast::tcp_stream stream(std::move(socket));
  // Kept across requests, since a read may already take in the first bytes of the next one.
  beast::flat_buffer buffer;
  for (;;) {
    // A parser handles a single message, so each request gets a new one.
    http::request_parser<http::vector_body<std::uint8_t>> parser;
    parser.body_limit(kMaxBody);
    // Renewed for each request, so it also limits how long a kept connection may stay idle.
    stream.expires_after(kReadLimit);
    auto [read_error, read] = co_await http::async_read(stream, buffer, parser, kUseTuple);
    // A client that closes the connection between requests ends the loop here too.
    if (read_error)
      break;
    Request request = parser.release();

    Response response;
    if (beast::websocket::is_upgrade(request)) {
      auto refusal = refuse_upgrade(request, context);
      if (!refusal) {
        // The stream is moved out here, so the function must return at once; the shutdown at the
        // end would act on a moved-from stream.
        open_page_socket(std::move(stream), std::move(request), context.sockets);
        co_return;
      }
      response = std::move(*refusal);
      // Closes the connection after a refused upgrade, even if the client asked to keep it.
      response.keep_alive(false);
    } else {
      stream.expires_never();  // a command may wait long for its answer
      response = co_await answer(std::move(request), context);
    }
    // Sets a limit again, as the wait for a command's answer ran without one.
    stream.expires_after(kWriteLimit);
    auto [write_error, written] = co_await http::async_write(stream, response, kUseTuple);
    if (write_error || !response.keep_alive())
      break;
  }
  // Only the sending side is shut, which tells the client that no more responses follow. The
  // client may already be gone, so an error changes nothing.
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
}
#pragma GCC diagnostic pop

}  // namespace halvorsine::devhost
