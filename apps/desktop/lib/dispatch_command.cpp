/*
 * Looks up a page command by its exact name in a fixed table and runs the matching handler, which
 * reads its arguments, uses the shell's state or services and settles the call through its reply
 * object. Handlers check their arguments before acting; a bad one throws CommandArgError, which
 * dispatch_command turns into a failed reply. Some handlers answer before they return, others hand
 * a copy of the shared reply to a callback or thread that answers later. Commands with nothing to
 * report answer JSON null.
 */
#include "apps/desktop/lib/dispatch_command.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/lib/background_color.hpp"
#include "apps/desktop/lib/command_args.hpp"
#include "apps/desktop/lib/delete_store.hpp"
#include "apps/desktop/lib/external_link.hpp"
#include "apps/desktop/lib/save_download.hpp"
#include "apps/desktop/loopback/login_result_page.hpp"

namespace halvorsine::desktop {

namespace {

using json = nlohmann::json;

void answer(CommandCall& call, const json& value) {
  call.reply->answer_json(value.dump());
}

void answer_null(CommandCall& call) {
  call.reply->answer_json("null");
}

// Keeps "no value" apart from an empty string: an empty optional becomes null, while an optional
// holding an empty string becomes a quoted empty string.
json optional_json(const std::optional<std::string>& value) {
  return value ? json(*value) : json(nullptr);
}

// --- the core bridge ---

void rpc_connect(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  // The lines after each reject call use the value it guards, so reject has to leave the handler
  // by throwing. A request with a bad channel therefore neither stops the running capture nor
  // replaces the core's connection.
  auto events = context.services.page_channel(args.channel_id("events"));
  if (!events)
    args.reject("events", "expected a channel made by the page");
  // A new page never inherits the capture an earlier page left running.
  context.state.capture.stop();
  context.state.core.connect(std::move(events));
  answer_null(call);
}

// The one command here that takes its body as raw bytes, so it checks the body kind itself instead
// of building a CommandArgs.
void rpc_call(CommandCall& call, ShellContext& context) {
  if (call.body_kind != CommandBodyKind::raw_bytes) {
    // The error is JSON text with a code and a message, the same shape the core gives for a
    // malformed call, so the page can parse both alike.
    call.reply->fail(R"({"code":"sdk","message":"expected a binary body"})");
    return;
  }
  // The body is moved out, so call.body must not be read afterwards. The callback holds its own
  // copy of the reply pointer and can answer after this handler has returned and the call is gone.
  context.state.core.call(std::move(call.body), [reply = call.reply](rpc::CallAnswer outcome) {
    if (outcome.ok) {
      reply->answer_bytes(std::move(outcome.reply_frame));
    } else {
      reply->fail(std::move(outcome.error_text));
    }
  });
}

void rpc_release(CommandCall& call, ShellContext& context) {
  // The argument is read before release runs, so a missing handle or one sent as a string, such as
  // "7", fails the command and releases nothing.
  context.state.core.release(CommandArgs(call).u64("handle"));
  answer_null(call);
}

void rpc_cancel(CommandCall& call, ShellContext& context) {
  context.state.core.cancel(CommandArgs(call).u64("listener"));
  answer_null(call);
}

// --- stores and the window ---

void core_delete_store(CommandCall& call, ShellContext& context) {
  const auto location = CommandArgs(call).string("location");
  // The result is inverted from a success flag: an engaged optional carries the failure text, an
  // empty one means the store was deleted. Other handlers below use the same convention.
  if (auto failure = delete_store(location, context.state.core)) {
    call.reply->fail(std::move(*failure));
    return;
  }
  answer_null(call);
}

void set_background_color(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  // The variant holds either the colour or the reason it was refused. For example [1,2,3] yields
  // 1, 2, 3 with alpha 255, while "#12345" yields an error because of its length.
  auto color = read_color(args.value("color"));
  if (auto* error = std::get_if<ColorError>(&color))
    args.reject("color", error->reason);
  context.services.set_background_color(std::get<Rgba>(color));
  answer_null(call);
}

// --- browser sign-in on the loopback address ---

void loopback_listen(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  auto page = read_login_page(args.value("page"));
  if (auto* reason = std::get_if<std::string>(&page))
    args.reject("page", *reason);
  // Success carries the port number and failure a text. The page needs the answered port again,
  // since loopback_wait and loopback_cancel both pick their listener by it.
  auto port = context.state.loopback.listen(std::get<LoginPage>(std::move(page)));
  if (auto* failure = std::get_if<std::string>(&port)) {
    call.reply->fail(std::move(*failure));
    return;
  }
  answer(call, std::get<std::uint16_t>(port));
}

void loopback_wait(CommandCall& call, ShellContext& context) {
  const auto port = CommandArgs(call).u16("port");
  // Returns without replying; the reply is settled when the callback runs. The focuser is fetched
  // now and handed over, so the callback itself needs nothing from the context.
  context.state.loopback.wait(port, context.services.main_window_focuser(),
                              [reply = call.reply](bool ok, std::string text) {
                                if (ok) {
                                  // Building a json value from the text quotes and escapes it, so
                                  // a text like a"b still arrives as one valid JSON string.
                                  reply->answer_json(json(text).dump());
                                } else {
                                  reply->fail(std::move(text));
                                }
                              });
}

void loopback_cancel(CommandCall& call, ShellContext& context) {
  context.state.loopback.cancel(CommandArgs(call).u16("port"));
  answer_null(call);
}

// --- notifications and links ---

void show_notification(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  const auto title = args.string("title");
  const auto body = args.string("body");
  args.optional_string("icon");  // accepted; the notification shows the application's icon
  const auto room_url = args.optional_string("roomUrl");
  answer(call, context.services.show_notification(title, body, room_url));
}

void take_pending_room(CommandCall& call, ShellContext& context) {
  // Reading is also removing: a second call answers null until another value is stored. The same
  // holds for take_deep_link, which has a slot of its own.
  answer(call, optional_json(context.state.pending.take_room()));
}

void take_deep_link(CommandCall& call, ShellContext& context) {
  answer(call, optional_json(context.state.pending.take_link()));
}

// --- push-to-talk ---

void push_to_talk_set_key(CommandCall& call, ShellContext& context) {
  // A missing code and an explicit null both become an empty optional, which is how the page
  // clears its key.
  const auto code = CommandArgs(call).optional_string("code");
  answer(call, context.state.push_to_talk.set_key(code, context.services.push_to_talk_platform()));
}

// The global key state needs no permission here, so nothing is asked.

void push_to_talk_permission(CommandCall& call, ShellContext&) {
  // The value is read only for its check and then dropped: true and false give the same answer,
  // but leaving the argument out still fails the command.
  CommandArgs(call).boolean("prompt");
  answer(call, true);
}

// --- capture sources ---

// Listing reads every window and makes a picture of each, so it runs on a thread of its own.
void desktop_sources(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  // Braced initialisers run left to right, so when both numbers are bad the error names width.
  const FrameSize limit{args.u32("width"), args.u32("height")};
  auto lister = context.services.capture_sources();
  // A system that can't list sources is not an error; the page gets an empty list.
  if (!lister) {
    answer(call, json::array());
    return;
  }
  try {
    // The detached thread outlives this handler, so it owns the lister, the limit and a reply
    // pointer and captures no reference to call or context.
    std::thread([lister = std::move(lister), limit, reply = call.reply] {
      reply->answer_json(capture_sources_json(lister->list(limit)));
    }).detach();
  } catch (const std::system_error& error) {
    call.reply->fail(error.what());
  }
}

// --- updates ---

void update_ready(CommandCall& call, ShellContext& context) {
  answer(call, context.state.pending_update.ready());
}

void install_update(CommandCall& call, ShellContext& context) {
  // The lambda captures by reference, so it may only run during this call. With no update pending,
  // install fails with "no update"; a failed installation also drops the pending one.
  auto failure = context.state.pending_update.install(
      [&](const DownloadedUpdate& update) { return context.services.install_update(update); });
  if (failure) {
    call.reply->fail(std::move(*failure));
    return;
  }
  // The program is restarting; answer in case the page is still there to hear it.
  answer_null(call);
}

// --- screen capture ---

void screen_capture_supported(CommandCall& call, ShellContext& context) {
  const auto platform = context.services.capture_platform();
  // Without a capture platform supported() is not called and the answer is false. One flag serves
  // both video and audio.
  const bool supported = platform && platform->supported();
  answer(call, json{{"video", supported}, {"audio", supported}});
}

void start_screen_capture(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  const auto id = args.string("id");
  const bool audio = args.boolean("audio");
  // Both channels are required even when audio is false. Nothing starts until both are found, so a
  // bad second channel leaves no half-started capture.
  auto frames = context.services.page_channel(args.channel_id("frames"));
  if (!frames)
    args.reject("frames", "expected a channel made by the page");
  auto audio_out = context.services.page_channel(args.channel_id("audioOut"));
  if (!audio_out)
    args.reject("audioOut", "expected a channel made by the page");
  if (auto failure = context.state.capture.start(id, audio, std::move(frames), std::move(audio_out),
                                                 context.services.capture_platform())) {
    call.reply->fail(std::move(*failure));
    return;
  }
  answer_null(call);
}

void stop_screen_capture(CommandCall& call, ShellContext& context) {
  context.state.capture.stop();
  answer_null(call);
}

// --- services of the web view shell: version, window buttons, opener, credentials ---

void app_version(CommandCall& call, ShellContext&) {
  answer(call, std::string(kAppVersion));
}

void window_minimize(CommandCall& call, ShellContext& context) {
  context.services.minimize_window();
  answer_null(call);
}

void window_toggle_maximize(CommandCall& call, ShellContext& context) {
  context.services.toggle_maximize_window();
  answer_null(call);
}

void window_close(CommandCall& call, ShellContext& context) {
  // Answer first: closing the window takes the page with it.
  answer_null(call);
  context.services.close_window();
}

void window_start_drag(CommandCall& call, ShellContext& context) {
  context.services.start_window_drag();
  answer_null(call);
}

void window_state(CommandCall& call, ShellContext& context) {
  const auto state = context.services.window_state();
  answer(call, json{{"maximized", state.maximized},
                    {"minimized", state.minimized},
                    {"fullscreen", state.fullscreen},
                    {"focused", state.focused}});
}

void open_external(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  const auto url = args.string("url");
  // Checked before the service sees the URL, so a scheme such as file: fails here and never
  // reaches the system's opener.
  if (!is_openable_external(url))
    args.reject("url", "only http, https, mailto and tel open");
  if (auto failure = context.services.open_external(url)) {
    call.reply->fail(std::move(*failure));
    return;
  }
  answer_null(call);
}

// Saves a text the page made (the recovery key file) as a new file in the downloads folder and
// answers its path. The text is a secret: it goes into the file and nowhere else.
void save_download(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  const auto name = args.string("name");
  const auto text = args.string("text");
  // The name is checked before it is joined to a folder, so "../key.txt" can't place the file
  // outside the downloads folder.
  if (!is_plain_file_name(name))
    args.reject("name", "expected a plain file name");
  const auto folder = context.services.downloads_directory();
  if (!folder) {
    call.reply->fail("there is no downloads folder here");
    return;
  }
  auto saved = save_new_file(*folder, name, text);
  if (auto* failure = std::get_if<std::string>(&saved)) {
    call.reply->fail(std::move(*failure));
    return;
  }
  answer(call, std::get<std::filesystem::path>(saved).string());
}

// Shared by the three credential commands. A lookup that finds nothing is a success without a
// secret and answers null, just as a finished store or removal does.
CredentialDone credential_answer(std::shared_ptr<CommandReply> reply) {
  return [reply = std::move(reply)](CredentialResult result) {
    if (!result.ok) {
      reply->fail(std::move(result.error));
    } else {
      reply->answer_json(optional_json(result.secret).dump());
    }
  };
}

void credential_get(CommandCall& call, ShellContext& context) {
  const auto key = CommandArgs(call).string("key");
  context.services.credentials().lookup(key, credential_answer(call.reply));
}

void credential_set(CommandCall& call, ShellContext& context) {
  CommandArgs args(call);
  const auto key = args.string("key");
  const auto secret = args.string("secret");
  context.services.credentials().store(key, secret, credential_answer(call.reply));
}

void credential_delete(CommandCall& call, ShellContext& context) {
  const auto key = CommandArgs(call).string("key");
  context.services.credentials().remove(key, credential_answer(call.reply));
}

struct CommandEntry {
  std::string_view name;
  void (*run)(CommandCall&, ShellContext&);
};

// A handler can be reached only through its entry here. The table is searched from the top and the
// first match wins, so names must be unique.
constexpr std::array kCommands = {
    CommandEntry{"rpc_connect", rpc_connect},
    CommandEntry{"rpc_call", rpc_call},
    CommandEntry{"rpc_release", rpc_release},
    CommandEntry{"rpc_cancel", rpc_cancel},
    CommandEntry{"core_delete_store", core_delete_store},
    CommandEntry{"set_background_color", set_background_color},
    CommandEntry{"loopback_listen", loopback_listen},
    CommandEntry{"loopback_wait", loopback_wait},
    CommandEntry{"loopback_cancel", loopback_cancel},
    CommandEntry{"show_notification", show_notification},
    CommandEntry{"take_pending_room", take_pending_room},
    CommandEntry{"take_deep_link", take_deep_link},
    CommandEntry{"push_to_talk_set_key", push_to_talk_set_key},
    CommandEntry{"push_to_talk_permission", push_to_talk_permission},
    CommandEntry{"update_ready", update_ready},
    CommandEntry{"install_update", install_update},
    CommandEntry{"screen_capture_supported", screen_capture_supported},
    CommandEntry{"desktop_sources", desktop_sources},
    CommandEntry{"start_screen_capture", start_screen_capture},
    CommandEntry{"stop_screen_capture", stop_screen_capture},
    CommandEntry{"app_version", app_version},
    CommandEntry{"window_minimize", window_minimize},
    CommandEntry{"window_toggle_maximize", window_toggle_maximize},
    CommandEntry{"window_close", window_close},
    CommandEntry{"window_start_drag", window_start_drag},
    CommandEntry{"window_state", window_state},
    CommandEntry{"open_external", open_external},
    CommandEntry{"save_download", save_download},
    CommandEntry{"credential_get", credential_get},
    CommandEntry{"credential_set", credential_set},
    CommandEntry{"credential_delete", credential_delete},
};

}  // namespace

// The call is taken by value so that handlers, which get it by reference, may move parts such as
// the body out of it.
bool dispatch_command(CommandCall call, ShellContext& context) {
  for (const auto& entry : kCommands) {
    if (entry.name != call.name)
      continue;
    try {
      entry.run(call, context);
    } catch (const CommandArgError& error) {
      // Handlers read all their arguments before they reply, so this is the call's first and only
      // answer. The command counts as handled, and the result is still true.
      call.reply->fail(error.what());
    }
    return true;
  }
  return false;
}

}  // namespace halvorsine::desktop
