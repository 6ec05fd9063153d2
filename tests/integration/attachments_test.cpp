// Files, polls and image packs through the core against the run's Synapse, as the page drives
// them: files by both roads (in one step, and uploaded first then sent), what an encrypted room's
// upload leaves on the server's disk, a cancelled upload, the upload limit, a poll voted by two
// users, and the packs a room offers. The other user talks to the server by raw HTTP.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>

#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;
using Bytes = testing::Bytes;

Bytes bytes_of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes patterned(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 31 + i / 251) & 0xff);
  return bytes;
}

// The files the homeserver keeps in its media store.
std::set<std::filesystem::path> stored_media() {
  const char* state_file = std::getenv(test_homeserver::kStateVariable);
  std::ifstream in(state_file);
  const auto state = json::parse(in);
  const std::filesystem::path store =
      std::filesystem::path(state.at("dir").get<std::string>()) / "media_store" / "local_content";
  std::set<std::filesystem::path> files;
  if (!std::filesystem::exists(store))
    return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(store))
    if (entry.is_regular_file())
      files.insert(entry.path());
  return files;
}

// Where Synapse keeps the bytes of one of its own mxc URIs.
std::filesystem::path stored_file_of(const std::string& mxc) {
  const std::string id = mxc.substr(mxc.rfind('/') + 1);
  for (const auto& path : stored_media())
    if (path.parent_path().filename() == id.substr(2, 2) && path.filename() == id.substr(4))
      return path;
  return {};
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Whether the media store holds a file that is `data` or a beginning of it. Other tests upload
// to the same server at the same time, so the store is searched for these bytes, not counted.
bool server_keeps_any_of(const Bytes& data) {
  for (const auto& path : stored_media()) {
    const Bytes stored = read_file(path);
    if (!stored.empty() && stored.size() <= data.size() &&
        std::equal(stored.begin(),
                   stored.begin() + static_cast<long>(std::min<std::size_t>(stored.size(), 4096)),
                   data.begin()))
      return true;
  }
  return false;
}

bool contains(const Bytes& haystack, const std::string& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

class Attachments : public TwoUsers {
 protected:
  // A's room (encrypted from its creation when asked), which B joined.
  std::string create_shared_room(bool encrypted) {
    json options = {{"preset", "private_chat"}, {"invite", {b_.user_id}}};
    if (encrypted) {
      options["initial_state"] = {{{"type", "m.room.encryption"},
                                   {"state_key", ""},
                                   {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}}};
    }
    const std::string room = create_room(a_.access_token, options);
    as(b_.access_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  std::uint64_t signed_in_a(const std::string& base_url = {}) {
    const auto client =
        handle_of(call("HalvorClient.loginPassword",
                       args(base_url.empty() ? server_.base_url() : base_url, a_.user_id,
                            a_.password, "Halvorsine test", store_config("a"))));
    start_and_wait_synced(client);
    return client;
  }

  std::uint64_t timeline_of(std::uint64_t client, const std::string& room) {
    const auto answer = call("HalvorClient.timelineOf", args(room, json{{"type", "main"}}), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    return answer.value.value("$handle", std::uint64_t{0});
  }

  Answer call_with(const std::string& method, const json& arguments, std::uint64_t self,
                   const std::vector<Bytes>& blobs) {
    const auto answer = driver_.call(method, arguments.dump(), self, blobs);
    return {answer.ok, json::parse(answer.json)};
  }

  // The room's events as B reads them from the server, newest first.
  json events_seen_by_b(const std::string& room) {
    return as(b_.access_token, "GET",
              build_path("/_matrix/client/v3/rooms", {room, "messages"}) + "?dir=b&limit=100")
        .at("chunk");
  }

  // The contents of the room's messages by file name, once `count` of them have arrived.
  std::map<std::string, json> file_messages(const std::string& room, std::size_t count) {
    std::map<std::string, json> found;
    wait_until([&] {
      found.clear();
      for (const auto& event : events_seen_by_b(room))
        if (event.at("type") == "m.room.message" && event.at("content").contains("filename"))
          found[event.at("content").at("filename")] = event.at("content");
      return found.size() >= count;
    });
    return found;
  }

  Bytes download(const std::string& mxc) {
    const std::string rest = mxc.substr(std::string("mxc://").size());
    const auto slash = rest.find('/');
    const auto response =
        server_.request("GET",
                        build_path("/_matrix/client/v1/media/download",
                                   {rest.substr(0, slash), rest.substr(slash + 1)}),
                        b_.access_token);
    EXPECT_EQ(response.status, 200u);
    return Bytes(response.body.begin(), response.body.end());
  }
};

// One table of files goes through both roads, so that what each road writes stands side by side.
TEST_F(Attachments, FilesByBothRoads) {
  const std::string room = create_shared_room(false);
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, room);

  struct Case {
    std::string name;
    std::string mimetype;
    json options;  // the descriptive fields both records share
    std::string one_step_type;
    std::string uploaded_type;
  };
  const std::vector<Case> cases = {
      {"image", "image/png", {{"width", 4}, {"height", 3}}, "m.image", "m.image"},
      {"video",
       "video/mp4",
       {{"width", 640}, {"height", 480}, {"durationMs", 1500}},
       "m.video",
       "m.video"},
      {"voice",
       "audio/ogg",
       {{"voice", true}, {"durationMs", 2000}, {"waveform", {0, 512, 1024}}},
       "m.audio",
       "m.audio"},
      {"file", "application/pdf", json::object(), "m.file", "m.file"},
      {"svg", "image/svg+xml", {{"width", 10}, {"height", 10}}, "m.image", "m.file"},
      {"spoiler",
       "audio/mpeg",
       {{"spoiler", true}, {"spoilerReason", "ending"}},
       "m.audio",
       "m.audio"},
      {"caption", "image/jpeg", {{"caption", "a *fine* view"}}, "m.image", "m.image"},
      {"mentions",
       "text/plain",
       {{"mentions", {{"userIds", {b_.user_id, "not a user", a_.user_id, b_.user_id}}}}},
       "m.file",
       "m.file"},
  };
  std::map<std::string, Bytes> sent;
  const Bytes thumbnail = bytes_of("the image's thumbnail");
  std::uint64_t listener = 100;
  for (const auto& c : cases) {
    const Bytes data = bytes_of("the " + c.name + " file");
    json one_step = c.options;
    one_step["filename"] = "one-" + c.name;
    one_step["mimetype"] = c.mimetype;
    std::vector<Bytes> blobs = {data};
    if (c.name == "image") {  // with a thumbnail: a second attachment of the call
      one_step["thumbnail"] = json::array({json{{"$bytes", 1}}, "image/png", 2, 1});
      blobs.push_back(thumbnail);
    }
    const auto one =
        call_with("RoomTimeline.sendFile", args(json{{"$bytes", 0}}, one_step), timeline, blobs);
    ASSERT_TRUE(one.ok) << c.name << ": " << one.value;

    const auto source =
        call_with("RoomTimeline.uploadFile", args(json{{"$bytes", 0}}, c.mimetype, ++listener),
                  timeline, {data});
    ASSERT_TRUE(source.ok) << c.name << ": " << source.value;
    ASSERT_TRUE(source.value.contains("url")) << "a plain room takes plain media";
    const auto progress = driver_.events_for(listener);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(json::parse(progress.back()),
              json({{"current", data.size()}, {"total", data.size()}}));

    json uploaded = c.options;
    uploaded["source"] = source.value;
    uploaded["size"] = data.size();
    uploaded["filename"] = "two-" + c.name;
    uploaded["mimetype"] = c.mimetype;
    const auto two = call("RoomTimeline.sendUploaded", args(uploaded), timeline);
    ASSERT_TRUE(two.ok) << c.name << ": " << two.value;
    sent[c.name] = data;
  }

  const auto messages = file_messages(room, cases.size() * 2);
  for (const auto& c : cases) {
    const json& one = messages.at("one-" + c.name);
    const json& two = messages.at("two-" + c.name);
    EXPECT_EQ(one.at("msgtype"), c.one_step_type) << c.name;
    EXPECT_EQ(two.at("msgtype"), c.uploaded_type) << c.name;
    for (const json* content : {&one, &two}) {
      EXPECT_EQ(content->at("/info/size"_json_pointer), sent[c.name].size()) << c.name;
      EXPECT_EQ(content->at("/info/mimetype"_json_pointer), c.mimetype) << c.name;
      EXPECT_EQ(download(content->at("url")), sent[c.name]) << c.name;
    }
  }
  // Both roads: captions with their Markdown rendering, voice messages with the given waveform.
  for (const char* road : {"one-", "two-"}) {
    const json& caption = messages.at(std::string(road) + "caption");
    EXPECT_EQ(caption.at("body"), "a *fine* view");
    EXPECT_EQ(caption.at("formatted_body"), "a <em>fine</em> view");
    const json& voice = messages.at(std::string(road) + "voice");
    EXPECT_EQ(voice.at("/org.matrix.msc1767.audio/waveform"_json_pointer), json({0, 512, 1024}));
    EXPECT_TRUE(voice.contains("org.matrix.msc3245.voice"));
    EXPECT_EQ(messages.at(std::string(road) + "video").at("/info/duration"_json_pointer), 1500);
    EXPECT_EQ(messages.at(std::string(road) + "image").at("/info/w"_json_pointer), 4);
  }
  const json& with_thumbnail = messages.at("one-image").at("info");
  EXPECT_EQ(with_thumbnail.at("thumbnail_info"),
            json({{"mimetype", "image/png"}, {"w", 2}, {"h", 1}, {"size", thumbnail.size()}}));
  EXPECT_EQ(download(with_thumbnail.at("thumbnail_url")), thumbnail);
  // Where the roads differ: spoilers on a sound, and mentions checked or taken as given.
  EXPECT_EQ(messages.at("one-spoiler").value("m.spoiler.reason", ""), "ending");
  EXPECT_FALSE(messages.at("two-spoiler").contains("m.spoiler"));
  EXPECT_EQ(messages.at("one-mentions").at("m.mentions"),
            json({{"user_ids", std::set<std::string>{a_.user_id, b_.user_id}}}));
  EXPECT_EQ(messages.at("two-mentions").at("/m.mentions/user_ids"_json_pointer),
            json({b_.user_id, "not a user", a_.user_id, b_.user_id}));
}

TEST_F(Attachments, BadInputIsRefusedBeforeAnythingIsSent) {
  const std::string room = create_shared_room(false);
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, room);

  const auto reply =
      call_with("RoomTimeline.sendFile", args(json{{"$bytes", 0}}, json{{"replyTo", "txn:1"}}),
                timeline, {bytes_of("x")});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value.at("code"), "invalidId");

  const auto elsewhere = call("RoomTimeline.sendUploaded",
                              args(json::array({json{{"url", "https://elsewhere.example/a.png"}}, 1,
                                                "a.png", "image/png"})),
                              timeline);
  EXPECT_FALSE(elsewhere.ok);
  EXPECT_EQ(elsewhere.value.at("code"), "sdk");
  const auto sticker = call("RoomTimeline.sendSticker",
                            args("wave", "https://elsewhere.example/wave.png"), timeline);
  EXPECT_FALSE(sticker.ok);

  // One byte over the server's limit (Synapse's default, 50 MiB) is refused with the limit named.
  const Bytes too_large(50 * 1024 * 1024 + 1, 0x5a);
  const auto large =
      call_with("RoomTimeline.uploadFile", args(json{{"$bytes", 0}}, "application/octet-stream", 7),
                timeline, {too_large});
  EXPECT_FALSE(large.ok);
  EXPECT_NE(large.value.value("message", "").find("52428800 bytes"), std::string::npos)
      << large.value;
  EXPECT_TRUE(driver_.events_for(7).empty());
  EXPECT_FALSE(server_keeps_any_of(too_large));
}

// An encrypted room's upload leaves only ciphertext on the server's disk; the record's key
// brings the bytes back, and the message itself goes out encrypted.
TEST_F(Attachments, EncryptedRoomUploadLeavesOnlyCiphertextOnTheServer) {
  const std::string room = create_shared_room(true);
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, room);
  std::string text;
  while (text.size() < 200'000)
    text += "HALVORSINE-PLAINTEXT-MARKER ";
  const Bytes plain = bytes_of(text);

  const auto source = call_with("RoomTimeline.uploadFile",
                                args(json{{"$bytes", 0}}, "text/plain", 11), timeline, {plain});
  ASSERT_TRUE(source.ok) << source.value;
  ASSERT_TRUE(source.value.contains("file")) << source.value;
  const json& record = source.value.at("file");
  EXPECT_EQ(record.at("v"), "v2");
  const auto on_disk = stored_file_of(record.at("url"));
  ASSERT_FALSE(on_disk.empty());
  const Bytes stored = read_file(on_disk);
  EXPECT_EQ(stored.size(), plain.size());
  EXPECT_NE(stored, plain);
  EXPECT_FALSE(contains(stored, "HALVORSINE-PLAINTEXT-MARKER"));

  const auto media =
      driver_.call("HalvorClient.media", args(source.value, nullptr, nullptr).dump(), client);
  ASSERT_TRUE(media.ok) << media.json;
  ASSERT_EQ(media.attachments.size(), 1u);
  EXPECT_EQ(media.attachments[0], plain);

  ASSERT_TRUE(call_with("RoomTimeline.sendFile",
                        args(json{{"$bytes", 0}},
                             json{{"filename", "secret.txt"}, {"mimetype", "text/plain"}}),
                        timeline, {plain})
                  .ok);
  json events;
  wait_until([&] {
    events = events_seen_by_b(room);
    for (const auto& event : events)
      if (event.at("type") == "m.room.encrypted" && event.at("sender") == a_.user_id)
        return true;
    return false;
  });
  for (const auto& event : events)
    EXPECT_NE(event.at("type"), "m.room.message") << event;
  for (const auto& path : stored_media())
    EXPECT_FALSE(contains(read_file(path), "HALVORSINE-PLAINTEXT-MARKER")) << path;
}

// Cancelling the progress listener stops an upload that is under way: the server keeps no file
// and no message goes out.
TEST_F(Attachments, CancelledUploadLeavesNothingOnTheServer) {
  const std::string room = create_shared_room(false);
  sdk::sync::testing::LoopbackProxy proxy(server_.state().port);
  const auto client = signed_in_a("http://127.0.0.1:" + std::to_string(proxy.port()));
  const auto timeline = timeline_of(client, room);

  proxy.stall_after(1024 * 1024);
  const Bytes data = patterned(8 * 1024 * 1024);
  constexpr std::uint64_t kProgress = 21;
  auto upload = std::async(std::launch::async, [&] {
    return call_with("RoomTimeline.uploadFile",
                     args(json{{"$bytes", 0}}, "application/octet-stream", kProgress), timeline,
                     {data});
  });
  // Under way: some of the body went out, not all of it.
  wait_until([&] {
    for (const auto& item : driver_.events_for(kProgress))
      if (json::parse(item).at("current").get<std::uint64_t>() > 0)
        return true;
    return false;
  });
  driver_.cancel(kProgress);
  const auto answer = upload.get();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, error("sdk", "the upload was cancelled"));
  for (const auto& item : driver_.events_for(kProgress))
    EXPECT_LT(json::parse(item).at("current").get<std::uint64_t>(), data.size());

  // The rest of what the core wrote reaches the server and the connection closes half way
  // through the body: the server keeps nothing of it.
  proxy.release();
  wait_until([&] { return proxy.held_connections_closed() > 0; });
  EXPECT_FALSE(server_keeps_any_of(data));
  for (const auto& event : events_seen_by_b(room))
    EXPECT_NE(event.at("type"), "m.room.message") << event;
}

// A poll started through the core, voted by A (through the core) and B (by raw HTTP), ended,
// and read back from A's timeline with both votes counted.
TEST_F(Attachments, PollStartedVotedByTwoEndedAndRead) {
  const std::string room = create_shared_room(false);
  const auto client = signed_in_a();
  const auto timeline = timeline_of(client, room);
  ASSERT_TRUE(call("RoomTimeline.watch", args(31), timeline).ok);

  const auto blank =
      call("RoomTimeline.sendPoll", args("Lunch?", json({" ", ""}), 1, false), timeline);
  EXPECT_EQ(blank.value, error("invalidId", "invalid identifier: not enough values"));
  ASSERT_TRUE(call("RoomTimeline.sendPoll",
                   args(" Lunch? ", json({" Pizza ", "", "Soup"}), 0, false), timeline)
                  .ok);
  std::string poll;
  wait_until([&] {
    for (const auto& event : events_seen_by_b(room))
      if (event.at("type") == "org.matrix.msc3381.poll.start")
        poll = event.at("event_id");
    return !poll.empty();
  });
  const auto echo = call("RoomTimeline.vote", args("txn:1", json({"a0"})), timeline);
  EXPECT_EQ(echo.value.at("code"), "invalidId");

  ASSERT_TRUE(call("RoomTimeline.vote", args(poll, json({"a0"})), timeline).ok);
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms",
                {room, "send", "org.matrix.msc3381.poll.response", "vote-b"}),
     {{"org.matrix.msc3381.poll.response", {{"answers", {"a1"}}}},
      {"m.relates_to", {{"rel_type", "m.reference"}, {"event_id", poll}}}});
  // Both votes are counted before the end, so that the end cannot overtake B's vote.
  const auto counted = [&](const json& entry) {
    return entry.at("/content/poll/totalVotes"_json_pointer) == 2;
  };
  json entry;
  const auto poll_entry = [&](const std::function<bool(const json&)>& holds) {
    wait_until([&] {
      for (const auto& item : apply_batches(driver_.events_for(31)))
        if (item.value("eventId", json()) == poll && holds(item)) {
          entry = item;
          return true;
        }
      return false;
    });
  };
  poll_entry(counted);
  ASSERT_TRUE(call("RoomTimeline.endPoll", args(poll), timeline).ok);
  poll_entry([](const json& item) { return item.at("/content/poll/ended"_json_pointer) == true; });

  const json& view = entry.at("/content/poll"_json_pointer);
  EXPECT_EQ(view.at("question"), "Lunch?");
  EXPECT_EQ(view.at("maxSelections"), 1);
  EXPECT_EQ(view.at("undisclosed"), false);
  EXPECT_EQ(view.at("answers"), json::parse(R"([{"id": "a0", "text": "Pizza", "votes": 1},
                                               {"id": "a1", "text": "Soup", "votes": 1}])"));
  EXPECT_EQ(view.at("myVotes"), json({"a0"}));
  EXPECT_EQ(view.at("totalVotes"), 2);
  json end;
  for (const auto& event : events_seen_by_b(room))
    if (event.at("type") == "org.matrix.msc3381.poll.end")
      end = event.at("content");
  EXPECT_EQ(end.at("org.matrix.msc1767.text"), "The poll has ended");
}

// The packs of the user, of the room, of its parent space and of a room enabled everywhere,
// each once, in that order.
TEST_F(Attachments, PacksFromUserRoomParentSpaceAndEnabledRoom) {
  const auto pack = [](const std::string& shortcode) {
    return json{{"images", {{shortcode, {{"url", "mxc://hs/" + shortcode}}}}}};
  };
  const auto state = [](const std::string& type, const std::string& key, const json& content) {
    return json{{"type", type}, {"state_key", key}, {"content", content}};
  };
  const std::string space = create_room(
      a_.access_token, {{"creation_content", {{"type", "m.space"}}},
                        {"initial_state", {state("m.room.image_pack", "s", pack("star"))}}});
  json room_pack = pack("wave");
  room_pack["pack"] = {{"display_name", "Room faces"}};
  room_pack["images"]["web"] = {{"url", "https://elsewhere.example/web.png"}};
  const std::string room = create_room(
      a_.access_token,
      {{"initial_state",
        {state("m.space.parent", space, {{"canonical", true}, {"via", {server_.server_name()}}}),
         state("im.ponies.room_emotes", "", room_pack)}}});
  const std::string enabled =
      create_room(a_.access_token, {{"initial_state",
                                     {state("m.room.image_pack", "e1", pack("one")),
                                      state("m.room.image_pack", "e2", pack("two"))}}});
  const auto account_data = [&](const std::string& type) {
    return build_path("/_matrix/client/v3/user", {a_.user_id, "account_data", type});
  };
  json user_pack = pack("smile");
  user_pack["pack"] = {{"display_name", "Mine"}};
  as(a_.access_token, "PUT", account_data("im.ponies.user_emotes"), user_pack);
  // The space is enabled too: it stays in its place as the room's parent, with all its packs.
  as(a_.access_token, "PUT", account_data("im.ponies.emote_rooms"),
     {{"rooms", {{enabled, {{"e1", json::object()}}}, {space, {{"other", json::object()}}}}}});

  const auto client = sign_in_a();
  const auto ids = [](const json& packs) {
    std::vector<std::string> found;
    for (const auto& p : packs)
      found.push_back(p.at("id"));
    return found;
  };
  const auto in_room = call("HalvorClient.emojiPacks", args(room), client);
  ASSERT_TRUE(in_room.ok) << in_room.value;
  EXPECT_EQ(ids(in_room.value),
            (std::vector<std::string>{"user", room + "/", space + "/s", enabled + "/e1"}));
  EXPECT_EQ(in_room.value[0].at("name"), "Mine");
  EXPECT_EQ(in_room.value[1].at("name"), "Room faces");
  EXPECT_EQ(in_room.value[1].at("images"),
            json::parse(R"([{"shortcode": "wave", "url": "mxc://hs/wave", "body": null,
                             "emoticon": true, "sticker": true}])"));

  // Everywhere: the user's pack and the enabled rooms' packs, rooms in ascending id order; of
  // the space only the pack it lists (none).
  const auto everywhere = call("HalvorClient.emojiPacks", args(nullptr), client);
  ASSERT_TRUE(everywhere.ok) << everywhere.value;
  EXPECT_EQ(ids(everywhere.value), (std::vector<std::string>{"user", enabled + "/e1"}));
}

// Parent spaces are followed five levels up and each is read once, even when two name each
// other as parent.
TEST_F(Attachments, PacksOfAncestorsStopFiveLevelsUpAndAtCycles) {
  const auto state = [](const std::string& type, const std::string& key, const json& content) {
    return json{{"type", type}, {"state_key", key}, {"content", content}};
  };
  const auto parent = [&](const std::string& space) {
    return state("m.space.parent", space, {{"canonical", true}, {"via", {server_.server_name()}}});
  };
  const auto pack = [&](const std::string& shortcode) {
    return state("m.room.image_pack", "p", {{"images", {{shortcode, {{"url", "mxc://hs/x"}}}}}});
  };
  // Built from the top: space 6 is the farthest; space 2 also names space 1 its parent, which
  // names 2 back (a cycle).
  std::vector<std::string> spaces(7);
  for (int level = 6; level >= 1; --level) {
    json initial = json::array({pack("level" + std::to_string(level))});
    if (level < 6)
      initial.push_back(parent(spaces[level + 1]));
    spaces[level] = create_room(
        a_.access_token, {{"creation_content", {{"type", "m.space"}}}, {"initial_state", initial}});
  }
  as(a_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {spaces[2], "state", "m.space.parent", spaces[1]}),
     {{"canonical", true}, {"via", {server_.server_name()}}});
  const std::string room = create_room(a_.access_token, {{"initial_state", {parent(spaces[1])}}});

  const auto client = sign_in_a();
  const auto packs = call("HalvorClient.emojiPacks", args(room), client);
  ASSERT_TRUE(packs.ok) << packs.value;
  std::vector<std::string> ids;
  for (const auto& p : packs.value)
    ids.push_back(p.at("id"));
  std::vector<std::string> expected;
  for (int level = 1; level <= 5; ++level)
    expected.push_back(spaces[level] + "/p");
  EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace halvorsine::integration
