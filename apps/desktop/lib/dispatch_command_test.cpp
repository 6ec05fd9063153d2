/*
 * Drives dispatch_command through a fixture that builds each call, runs it against real shell
 * state and fake services, and hands back the recorded reply. Replies and page channels can be
 * written from other threads, so their recorders guard the data with a mutex and let the test wait
 * for it. The fakes keep what they were asked to do in public fields, which tests also set
 * beforehand to choose what the system offers or how it fails. Helpers build and read the binary
 * frames that rpc_call carries.
 */
#include "apps/desktop/lib/dispatch_command.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/testing/test_rpc_class.hpp"

namespace halvorsine::desktop {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One command's answer, which may come from another thread.
class RecordingReply : public CommandReply {
 public:
  void answer_json(std::string json_text) override { settle("json", std::move(json_text), {}); }
  void answer_bytes(std::vector<std::uint8_t> bytes) override {
    settle("bytes", {}, std::move(bytes));
  }
  void fail(std::string error_text) override { settle("fail", std::move(error_text), {}); }

  // Waits for the answer: its kind ("json", "bytes", "fail") and its text or bytes.
  std::string wait_kind() {
    std::unique_lock lock(mutex_);
    // The predicate also covers an answer that came before the wait began. After ten seconds
    // without one the kind stays empty, so the test fails on its comparison instead of hanging.
    cv_.wait_for(lock, 10s, [&] { return !kind_.empty(); });
    return kind_;
  }
  std::string text() {
    // Waiting for the kind is enough, because settle writes kind, text and bytes under one lock
    // before it notifies.
    wait_kind();
    return text_;
  }
  std::vector<std::uint8_t> bytes() {
    wait_kind();
    return bytes_;
  }
  // Does not wait, so ask for the kind or text first; otherwise an answer still on its way counts
  // as zero.
  int answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  // A second answer overwrites the first but still raises the count, which lets a test notice a
  // command that replied twice.
  void settle(std::string kind, std::string text, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ++answers_;
    kind_ = std::move(kind);
    text_ = std::move(text);
    bytes_ = std::move(bytes);
    cv_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  // Empty until the first answer; wait_kind uses that as its sign that nothing has come yet.
  std::string kind_;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
  int answers_ = 0;
};

class RecordingChannel : public ShellChannel {
 public:
  bool send(std::string message) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    cv_.notify_all();
    return true;
  }
  // Waits for at least count messages, then returns a copy of all received so far. The result can
  // be longer than count, or shorter if ten seconds pass.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, 10s, [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> messages_;
};

// Keeps secrets in a map and calls done before returning, so credential commands in these tests
// have their answer by the time dispatch returns.
class FakeCredentials : public CredentialStore {
 public:
  void lookup(const std::string& key, CredentialDone done) override {
    auto it = secrets.find(key);
    // An unknown key is reported as success without a secret, not as an error, so credential_get
    // answers null for it.
    done({true, it == secrets.end() ? std::nullopt : std::optional(it->second), {}});
  }
  void store(const std::string& key, const std::string& secret, CredentialDone done) override {
    secrets[key] = secret;
    done({true, std::nullopt, {}});
  }
  void remove(const std::string& key, CredentialDone done) override {
    secrets.erase(key);
    done({true, std::nullopt, {}});
  }
  std::map<std::string, std::string> secrets;
};

// Lists one window, named after the thumbnail size it was asked for.
class FakeLister : public CaptureSourceLister {
 public:
  std::vector<CaptureSource> list(FrameSize limit) override {
    // Putting the limit into the name shows which size reached the lister: 320 by 180 gives
    // "320x180".
    return {{"window:9", std::to_string(limit.width) + "x" + std::to_string(limit.height), "",
             std::nullopt}};
  }
};

class FakeServices : public ShellServices {
 public:
  // Creates a channel the first time an id is asked for and returns the same one afterwards, so a
  // test can read through channels[id] what a command sent. It never returns null.
  std::shared_ptr<ShellChannel> page_channel(std::uint64_t id) override {
    auto& channel = channels[id];
    if (!channel)
      channel = std::make_shared<RecordingChannel>();
    return channel;
  }
  void set_background_color(const Rgba& color) override { background = color; }
  void minimize_window() override { window_calls.push_back("minimize"); }
  void toggle_maximize_window() override { window_calls.push_back("toggle_maximize"); }
  void close_window() override { window_calls.push_back("close"); }
  void start_window_drag() override { window_calls.push_back("drag"); }
  WindowState window_state() override { return {true, false, false, true}; }
  std::optional<std::string> open_external(const std::string& url) override {
    opened.push_back(url);
    return std::nullopt;
  }
  bool show_notification(const std::string& title, const std::string&,
                         const std::optional<std::string>& room_url) override {
    // Joins title and room with a space, so title "u" with room "/r/x" is kept as "u /r/x", and a
    // missing room leaves the title alone. The body is not recorded.
    notified.push_back(title + (room_url ? " " + *room_url : ""));
    return true;
  }
  CredentialStore& credentials() override { return credential_store; }
  // The callback captures this, so it must not run after the fixture is gone. The counter is
  // atomic, which allows the callback to run on another thread.
  std::function<void()> main_window_focuser() override {
    return [this] { ++focused; };
  }
  std::optional<std::string> install_update(const DownloadedUpdate& update) override {
    // The version is noted before the outcome is returned, so failed attempts appear in the list
    // too.
    installed.push_back(update.version);
    return install_failure;
  }
  std::shared_ptr<CaptureSourceLister> capture_sources() override { return lister; }
  std::optional<std::filesystem::path> downloads_directory() override { return downloads; }
  std::optional<CapturePlatform> capture_platform() override { return capture; }
  std::atomic<int> focused{0};
  // Left empty, this field stands for a system without a downloads folder. The lister and capture
  // fields work the same way: a test fills in only the ability it needs.
  std::optional<std::filesystem::path> downloads;
  std::vector<std::string> installed;
  std::optional<std::string> install_failure;

  std::shared_ptr<CaptureSourceLister> lister;
  std::optional<CapturePlatform> capture;
  std::map<std::uint64_t, std::shared_ptr<RecordingChannel>> channels;
  std::optional<Rgba> background;
  std::vector<std::string> window_calls;
  std::vector<std::string> opened;
  std::vector<std::string> notified;
  FakeCredentials credential_store;
};

// Builds a frame from a 4-byte header length, the JSON header and then the attachments back to
// back. The header's blobs list holds each attachment's size, which is the only way to tell where
// one ends and the next begins.
std::vector<std::uint8_t> call_frame(const std::string& method, const json& args,
                                     const std::vector<std::string>& attachments = {}) {
  json blobs = json::array();
  for (const auto& attachment : attachments)
    blobs.push_back(attachment.size());
  // The arguments are dumped on their own first, so they sit in the header as a string of JSON
  // text and not as a nested array.
  const auto header = json{{"method", method}, {"args", args.dump()}, {"blobs", blobs}}.dump();
  std::vector<std::uint8_t> frame(4);
  const auto length = static_cast<std::uint32_t>(header.size());
  std::memcpy(frame.data(), &length, 4);  // little-endian host
  frame.insert(frame.end(), header.begin(), header.end());
  for (const auto& attachment : attachments)
    frame.insert(frame.end(), attachment.begin(), attachment.end());
  return frame;
}

// The reply frame's JSON text and attachments.
std::pair<std::string, std::vector<std::string>> read_reply(
    const std::vector<std::uint8_t>& frame) {
  // Copies the four bytes instead of casting the pointer, because the offset depends on the text
  // before it and need not be aligned.
  auto u32 = [&](std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, frame.data() + at, 4);
    return value;
  };
  // For the reply {"$bytes":0} with one 2-byte attachment, the text takes 12 bytes, so the count
  // sits at offset 16, the attachment's length at 20 and its bytes at 24 and 25.
  const auto json_length = u32(0);
  std::string text(frame.begin() + 4, frame.begin() + 4 + json_length);
  std::size_t offset = 4 + json_length;
  const auto count = u32(offset);
  offset += 4;
  std::vector<std::string> attachments;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto length = u32(offset);
    offset += 4;
    attachments.emplace_back(frame.begin() + offset, frame.begin() + offset + length);
    offset += length;
  }
  return {text, attachments};
}

// Each test gets a new fixture, so pending values, captures and recorded calls do not carry over
// from one test to the next.
class DispatchCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::install_test_rpc_class(); }

  // Dispatches with a JSON argument object; answers the reply, or null when not found.
  std::shared_ptr<RecordingReply> run(const std::string& name, const json& args = json::object()) {
    const auto text = args.dump();
    return run_body(name, CommandBodyKind::json_arguments,
                    std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  std::shared_ptr<RecordingReply> run_body(const std::string& name, CommandBodyKind kind,
                                           std::vector<std::uint8_t> body) {
    auto reply = std::make_shared<RecordingReply>();
    // The context is gone once this function returns, although a reply may still come later. It
    // only holds references, and the state and services behind them live until the test ends.
    ShellContext context{state_, services_};
    // The reply is shared between the call and the test, so the test can go on reading it after
    // the call has been destroyed.
    if (!dispatch_command(CommandCall{name, kind, std::move(body), reply}, context))
      return nullptr;
    return reply;
  }

  ShellManagedState state_{2};
  FakeServices services_;
};

TEST_F(DispatchCommandTest, UnknownAndDifferentlyCasedNamesAreNotHandled) {
  // Besides other casing, the list has a known name with a trailing space, the empty name and a
  // bare prefix, so trimming or prefix matching would fail here.
  for (const char* name : {"RPC_CONNECT", "Rpc_Call", "core_delete_store ", "", "rpc", "nope"}) {
    EXPECT_EQ(run(name), nullptr) << name;
  }
}

TEST_F(DispatchCommandTest, ArgumentErrorsNameTheCommandAndTheKey) {
  // This command ignores the value of prompt, yet leaving it out must still be an error that names
  // both the command and the key.
  const auto missing = run("push_to_talk_permission");
  EXPECT_EQ(missing->wait_kind(), "fail");
  EXPECT_NE(missing->text().find("push_to_talk_permission"), std::string::npos);
  EXPECT_NE(missing->text().find("prompt"), std::string::npos);

  const auto wrong_type = run("rpc_release", {{"handle", "7"}});
  EXPECT_EQ(wrong_type->wait_kind(), "fail");
  EXPECT_NE(wrong_type->text().find("handle"), std::string::npos);

  // 4294967296 is one more than the largest 32-bit value, so it must be refused and not wrap round
  // to 0. The others are negative, fractional and not a number.
  for (const json& width : {json(4294967296), json(-1), json(1.5), json(nullptr)}) {
    const auto out_of_range = run("desktop_sources", {{"width", width}, {"height", 1}});
    EXPECT_EQ(out_of_range->wait_kind(), "fail") << width;
    EXPECT_NE(out_of_range->text().find("width"), std::string::npos) << width;
  }

  // Two ways for the arguments to be unusable as a whole: a binary body, and valid JSON that is an
  // array instead of an object.
  const auto raw = run_body("core_delete_store", CommandBodyKind::raw_bytes, {1, 2});
  EXPECT_EQ(raw->wait_kind(), "fail");
  const auto not_object =
      run_body("core_delete_store", CommandBodyKind::json_arguments, {'[', ']'});
  EXPECT_EQ(not_object->wait_kind(), "fail");
}

TEST_F(DispatchCommandTest, TheStandInCommandsAnswerAsASystemWithoutThoseCapabilities) {
  EXPECT_EQ(run("push_to_talk_permission", {{"prompt", false}})->text(), "true");
  EXPECT_EQ(run("push_to_talk_permission", {{"prompt", true}})->text(), "true");
  EXPECT_EQ(run("push_to_talk_set_key", {{"code", "ControlLeft+KeyT"}})->text(), "\"unsupported\"");
  // A missing code and a null code clear the key, which succeeds even where setting one is
  // unsupported.
  EXPECT_EQ(run("push_to_talk_set_key")->text(), "\"active\"");
  EXPECT_EQ(run("push_to_talk_set_key", {{"code", nullptr}})->text(), "\"active\"");
  EXPECT_EQ(run("update_ready")->text(), "false");
  const auto install = run("install_update");
  EXPECT_EQ(install->wait_kind(), "fail");
  EXPECT_EQ(install->text(), "no update");
  // The json library sorts object keys, so audio comes before video although the handler writes
  // video first. Comparisons with literal JSON text depend on that order.
  EXPECT_EQ(run("screen_capture_supported")->text(), R"({"audio":false,"video":false})");
  EXPECT_EQ(run("desktop_sources", {{"width", 320}, {"height", 180}})->text(), "[]");
  EXPECT_EQ(run("stop_screen_capture")->text(), "null");
  EXPECT_EQ(run("take_deep_link")->text(), "null");
  EXPECT_EQ(run("app_version")->text(), "\"26.12.1\"");
}

TEST_F(DispatchCommandTest, UpdateCommandsOfferAndInstallTheDownloadedUpdate) {
  state_.pending_update.put({"27.0.0", "/nonexistent/package"});
  EXPECT_EQ(run("update_ready")->text(), "true");
  // Set before the command runs, because the fake service returns this text as the outcome of the
  // installation.
  services_.install_failure = "disk full";
  const auto failed = run("install_update");
  EXPECT_EQ(failed->wait_kind(), "fail");
  EXPECT_EQ(failed->text(), "disk full");
  // The failed update is dropped: the next check downloads it again.
  EXPECT_EQ(run("update_ready")->text(), "false");
  EXPECT_EQ(run("install_update")->text(), "no update");

  state_.pending_update.put({"27.0.1", "/nonexistent/package"});
  services_.install_failure.reset();
  EXPECT_EQ(run("install_update")->text(), "null");
  // Two entries for three failed or successful requests after the first put: the one answered with
  // "no update" never reached the service.
  EXPECT_EQ(services_.installed, (std::vector<std::string>{"27.0.0", "27.0.1"}));
}

TEST_F(DispatchCommandTest, TakeCommandsTakeThePendingValuesOnce) {
  // Both slots are filled before either is read, which shows that taking the link leaves the room
  // in place.
  state_.pending.store_link("/r/a");
  state_.pending.store_room("/r/b");
  EXPECT_EQ(run("take_deep_link")->text(), "\"/r/a\"");
  EXPECT_EQ(run("take_deep_link")->text(), "null");
  EXPECT_EQ(run("take_pending_room")->text(), "\"/r/b\"");
  EXPECT_EQ(run("take_pending_room")->text(), "null");
}

TEST_F(DispatchCommandTest, ShowNotificationTakesOptionalIconAndRoom) {
  EXPECT_EQ(run("show_notification", {{"title", "t"}, {"body", "b"}})->text(), "true");
  EXPECT_EQ(run("show_notification",
                {{"title", "u"}, {"body", "b"}, {"icon", nullptr}, {"roomUrl", "/r/x"}})
                ->text(),
            "true");
  EXPECT_EQ(services_.notified, (std::vector<std::string>{"t", "u /r/x"}));
}

TEST_F(DispatchCommandTest, SetBackgroundColorReadsItsFormsAndRefusesBadLengths) {
  EXPECT_EQ(run("set_background_color", {{"color", json::array({1, 2, 3})}})->text(), "null");
  // Three components were sent, so the alpha of 255 was filled in by the command.
  EXPECT_EQ(services_.background, (Rgba{1, 2, 3, 255}));
  const auto refused = run("set_background_color", {{"color", "#12345"}});
  EXPECT_EQ(refused->wait_kind(), "fail");
  EXPECT_NE(refused->text().find("Invalid hex color length, must be either 3, 6 or 8"),
            std::string::npos);
  // The refused colour must leave the earlier one in place, so the service was not called a second
  // time.
  EXPECT_EQ(services_.background, (Rgba{1, 2, 3, 255}));
}

TEST_F(DispatchCommandTest, CoreDeleteStoreRefusesAnInvalidLocation) {
  const auto refused = run("core_delete_store", {{"location", "../x"}});
  EXPECT_EQ(refused->wait_kind(), "fail");
  EXPECT_EQ(refused->text(), "invalid store location");
}

TEST_F(DispatchCommandTest, WindowOpenerAndCredentialCommandsReachTheServices) {
  EXPECT_EQ(run("window_minimize")->text(), "null");
  EXPECT_EQ(run("window_toggle_maximize")->text(), "null");
  EXPECT_EQ(run("window_start_drag")->text(), "null");
  EXPECT_EQ(run("window_close")->text(), "null");
  // The fake records calls in order, so this checks that each command reached its own window
  // action exactly once.
  EXPECT_EQ(services_.window_calls,
            (std::vector<std::string>{"minimize", "toggle_maximize", "drag", "close"}));
  EXPECT_EQ(run("window_state")->text(),
            R"({"focused":true,"fullscreen":false,"maximized":true,"minimized":false})");

  EXPECT_EQ(run("open_external", {{"url", "https://example.org"}})->text(), "null");
  EXPECT_EQ(run("open_external", {{"url", "file:///etc/passwd"}})->wait_kind(), "fail");
  // Only the https link is listed, so the file URL was turned away before the service was asked.
  EXPECT_EQ(services_.opened, std::vector<std::string>{"https://example.org"});

  // The key is read before it is set, after it is set and after it is deleted. Only the middle
  // read gives the secret; null elsewhere means either "no such key" or "done".
  EXPECT_EQ(run("credential_get", {{"key", "@a:b"}})->text(), "null");
  EXPECT_EQ(run("credential_set", {{"key", "@a:b"}, {"secret", "s"}})->text(), "null");
  EXPECT_EQ(run("credential_get", {{"key", "@a:b"}})->text(), "\"s\"");
  EXPECT_EQ(run("credential_delete", {{"key", "@a:b"}})->text(), "null");
  EXPECT_EQ(run("credential_get", {{"key", "@a:b"}})->text(), "null");
}

TEST_F(DispatchCommandTest, SaveDownloadWritesIntoTheDownloadsFolderOnly) {
  const json key_file = {{"name", "halvorsine-recovery-key.txt"}, {"text", "EsTc key"}};
  const auto nowhere = run("save_download", key_file);
  EXPECT_EQ(nowhere->wait_kind(), "fail");
  EXPECT_EQ(nowhere->text(), "there is no downloads folder here");

  // The process id keeps test processes running at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("halvorsine-downloads-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same id may have left. The folder is not made again here,
  // so the save has to create it.
  std::filesystem::remove_all(folder);
  services_.downloads = folder;
  const auto saved = run("save_download", key_file);
  // The expected path goes through the json library as well, so both sides quote and escape it the
  // same way.
  EXPECT_EQ(saved->text(), json((folder / "halvorsine-recovery-key.txt").string()).dump());
  const auto escaping = run("save_download", {{"name", "../key.txt"}, {"text", "EsTc key"}});
  EXPECT_EQ(escaping->wait_kind(), "fail");
  EXPECT_NE(escaping->text().find("name"), std::string::npos);
  // The failure names the argument, never the secret it carried.
  EXPECT_EQ(escaping->text().find("EsTc"), std::string::npos);
  // This is where "../key.txt" would have landed, one level above the downloads folder.
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "key.txt"));
  std::filesystem::remove_all(folder);
}

TEST_F(DispatchCommandTest, RpcCallAnswersTheReplyFrameOrTheErrorText) {
  const auto echo = run_body("rpc_call", CommandBodyKind::raw_bytes,
                             call_frame("TestEcho.echo", json::array({1, "x"})));
  ASSERT_EQ(echo->wait_kind(), "bytes");
  EXPECT_EQ(read_reply(echo->bytes()).first, R"([1,"x"])");

  // The $bytes value 0 points at the first attachment. The string is built with an explicit length
  // of 2, because its first byte is zero and would otherwise end it at once.
  const auto bytes = run_body(
      "rpc_call", CommandBodyKind::raw_bytes,
      call_frame("TestEcho.echoBytes", json::array({{{"$bytes", 0}}}), {std::string("\0\xff", 2)}));
  ASSERT_EQ(bytes->wait_kind(), "bytes");
  const auto [text, attachments] = read_reply(bytes->bytes());
  EXPECT_EQ(text, R"({"$bytes":0})");
  EXPECT_EQ(attachments, std::vector<std::string>{std::string("\0\xff", 2)});

  const auto not_binary = run("rpc_call", {{"method", "TestEcho.echo"}});
  EXPECT_EQ(not_binary->text(), R"({"code":"sdk","message":"expected a binary body"})");
  // Two bytes are too few even for the 4-byte header length, so the core has to refuse the frame
  // without reading past its end.
  const auto malformed = run_body("rpc_call", CommandBodyKind::raw_bytes, {1, 0});
  EXPECT_EQ(malformed->text(), R"({"code":"sdk","message":"malformed call"})");
  EXPECT_EQ(malformed->answers(), 1);
}

TEST_F(DispatchCommandTest, RpcConnectRoutesEventsToTheNewestChannel) {
  // A channel has to be an object with a $channel number; a plain string is refused.
  const auto refused = run("rpc_connect", {{"events", "not a channel"}});
  EXPECT_EQ(refused->wait_kind(), "fail");

  EXPECT_EQ(run("rpc_connect", {{"events", {{"$channel", 1}}}})->text(), "null");
  // Starts a stream with listener id 5. Its events arrive on the connected channel as the id, a
  // colon and the JSON value, so emitting "a:b" gives 5:"a:b", where only the first colon is the
  // separator.
  auto watch = run_body("rpc_call", CommandBodyKind::raw_bytes,
                        call_frame("TestEcho.watch", json::array({5})));
  ASSERT_EQ(watch->wait_kind(), "bytes");
  auto emitted = run_body("rpc_call", CommandBodyKind::raw_bytes,
                          call_frame("TestEcho.emit", json::array({"a:b"})));
  EXPECT_EQ(read_reply(emitted->bytes()).first, "1");
  EXPECT_EQ(services_.channels[1]->wait_for(1), std::vector<std::string>{R"(5:"a:b")"});

  // A new page: the old stream is stopped and nothing more reaches the old channel.
  EXPECT_EQ(run("rpc_connect", {{"events", {{"$channel", 2}}}})->text(), "null");
  emitted = run_body("rpc_call", CommandBodyKind::raw_bytes,
                     call_frame("TestEcho.emit", json::array({"late"})));
  // The emit reply was 1 while the stream ran and is 0 now, so reconnecting has ended the stream
  // itself and not just switched its channel.
  EXPECT_EQ(read_reply(emitted->bytes()).first, "0");
  // One message is already there, so this returns at once; it checks that the late event was not
  // added to it.
  EXPECT_EQ(services_.channels[1]->wait_for(1).size(), 1u);
}

// A capture whose grabber only waits for its stop, counting the grabbers that ran and ended.
CapturePlatform waiting_capture(std::atomic<int>& started, std::atomic<int>& ended) {
  // The callbacks keep references to both counters, so the counters must outlive the capture and
  // its thread.
  return {
      .supported = [] { return true; },
      .start_frames = [&](const CaptureTarget& target, std::shared_ptr<FrameSlot>,
                          CaptureStopFlag stop) -> std::variant<std::thread, std::string> {
        // Screen targets fail before the counter goes up, so started counts only grabbers that
        // really got a thread.
        if (target.kind == CaptureTarget::Kind::screen)
          return std::string("screen not found");
        ++started;
        // The stop flag is copied into the thread, so it stays valid for as long as the loop reads
        // it.
        return std::thread([stop, &ended] {
          while (!stop->load())
            std::this_thread::sleep_for(1ms);
          ++ended;
        });
      },
      .start_audio = [](std::shared_ptr<ShellChannel>, CaptureStopFlag) { return std::thread(); },
      .encode_jpeg = [](const BgraImage&, int) -> JpegBytes { return std::string("unused"); },
  };
}

TEST_F(DispatchCommandTest, ScreenCaptureRunsUntilStoppedOrANewPageConnects) {
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  services_.capture = waiting_capture(started, ended);
  EXPECT_EQ(run("screen_capture_supported")->text(), R"({"audio":true,"video":true})");
  const json channels = {{"frames", {{"$channel", 5}}}, {"audioOut", {{"$channel", 6}}}};

  auto args = channels;
  args["id"] = "screen:1";
  args["audio"] = true;
  EXPECT_EQ(run("start_screen_capture", args)->text(), "screen not found");
  // Both channels are left out here, and the error names frames because the command reads that one
  // first.
  const auto missing = run("start_screen_capture", {{"id", "window:1"}, {"audio", false}});
  EXPECT_NE(missing->text().find("frames"), std::string::npos);

  args["id"] = "window:1";
  EXPECT_EQ(run("start_screen_capture", args)->text(), "null");
  EXPECT_EQ(run("stop_screen_capture")->text(), "null");
  // Checked without waiting, so stopping has to return only after the grabber thread has finished,
  // not merely after the flag was set.
  EXPECT_EQ(ended, 1);

  // A reloaded page connects anew: the capture the old page left running ends.
  EXPECT_EQ(run("start_screen_capture", args)->text(), "null");
  EXPECT_EQ(run("rpc_connect", {{"events", {{"$channel", 7}}}})->text(), "null");
  // Two successful starts in all; the refused screen target is not among them.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace halvorsine::desktop

namespace halvorsine::desktop {
namespace {

TEST_F(DispatchCommandTest, DesktopSourcesAnswersTheSystemsListAtTheAskedSize) {
  // With a lister in place the command answers from a detached thread, so the reply has to be
  // waited for.
  services_.lister = std::make_shared<FakeLister>();
  const auto reply = run("desktop_sources", {{"width", 320}, {"height", 180}});
  EXPECT_EQ(reply->wait_kind(), "json");
  // The keys here are not in alphabetical order, unlike in the other object answers, and the
  // missing application name is written as null instead of being left out.
  EXPECT_EQ(reply->text(), R"([{"id":"window:9","name":"320x180","thumbnail":"","appName":null}])");
}

}  // namespace
}  // namespace halvorsine::desktop
