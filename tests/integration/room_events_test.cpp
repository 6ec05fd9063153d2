// What the conversation view asks of a client beyond its timeline, against the run's Synapse:
// media and thumbnails through the account's cache, thread lists, link previews, upgraded
// rooms, and raw room state and events. User B talks by raw HTTP.

#include <set>

#include "sdk/http/testing/stub_server.hpp"
#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using test_homeserver::build_path;

// The CRC-32 that PNG requires for each chunk, worked out bit by bit without a table. The register
// starts with all bits set and is inverted at the end, so an empty input gives 0.
std::uint32_t crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  // Reading the bytes as unsigned matters: a signed char of 0x80 or more would be sign-extended
  // and flip the upper 24 bits of the register.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Subtracting the lowest bit from zero makes a mask without a branch: a 1 gives 0xFFFFFFFF and
    // lets the polynomial through, a 0 gives 0 and leaves a plain shift.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// PNG stores its numbers with the highest byte first, so 64 becomes 00 00 00 40. Building the
// string from a list of characters keeps the zero bytes, at which a C string would end.
std::string big_endian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Frames one chunk. The length counts the data alone, while the checksum covers the type and the
// data; the type must be four characters long. IEND has no data but still carries a length of 0
// and a checksum.
std::string png_chunk(const std::string& type, const std::string& data) {
  return big_endian(static_cast<std::uint32_t>(data.size())) + type + data +
         big_endian(crc32(type + data));
}

// A `size` by `size` RGB image with a colour gradient, as a PNG with one stored (uncompressed)
// deflate block.
testing::Bytes gradient_png(std::uint8_t size) {
  // Each row starts with a filter byte of 0, meaning unfiltered, followed by three bytes per
  // pixel. A size of 64 gives 64 * (1 + 3 * 64) = 12352 bytes.
  std::string pixels;
  for (int y = 0; y < size; ++y) {
    pixels.push_back('\0');
    for (int x = 0; x < size; ++x) {
      // The factor 4 spreads 64 columns over the byte range, ending at 63 * 4 = 252; a larger size
      // wraps round, which still makes a valid image.
      pixels.push_back(static_cast<char>(x * 4));
      pixels.push_back(static_cast<char>(y * 4));
      pixels.push_back(static_cast<char>(128));
    }
  }
  // The Adler-32 checksum that closes a zlib stream: a sums the bytes starting from 1, and b sums
  // the successive values of a. It is taken over the raw pixels, not over the deflate block.
  std::uint32_t a = 1, b = 0;
  for (unsigned char byte : pixels) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block counts its bytes in 16 bits, so the pixels must not exceed 65535. That holds up
  // to a size of 147 (64974 bytes); 148 would need 65860 and the length would be cut off.
  const auto length = static_cast<std::uint16_t>(pixels.size());
  // Two bytes of zlib header, then 01 for a final stored block, then the length and its
  // complement, both with the low byte first. For 12352, or 0x3040, these are 40 30 and BF CF. A
  // decoder rejects the block if the two don't match.
  std::string deflate = {'\x78',
                         '\x01',
                         '\x01',
                         static_cast<char>(length & 0xFF),
                         static_cast<char>(length >> 8),
                         static_cast<char>(~length & 0xFF),
                         static_cast<char>((~length >> 8) & 0xFF)};
  // The checksum goes high byte first, unlike the length above, with b in the upper half.
  deflate += pixels + big_endian((b << 16) | a);
  // After width and height come bit depth 8, colour type 2 (RGB) and three zeros for compression,
  // filter and interlace. The explicit length of 5 is needed because the text contains zero bytes.
  const std::string header = big_endian(size) + big_endian(size) + std::string("\x08\x02\0\0\0", 5);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
                          png_chunk("IDAT", deflate) + png_chunk("IEND", "");
  return testing::Bytes(png.begin(), png.end());
}

// Rooms are mostly prepared by raw HTTP, with either user's token, and then examined through A's
// client. A's client learns of such rooms by sync, so tests call wait_known before they ask it
// about one.
class RoomEvents : public SyncedClient {
 protected:
  // Creates a room as one user and joins it as the other. The default preset lets the guest in
  // without an invitation; a caller who passes a private preset must invite the guest in the same
  // options, or the join is refused.
  std::string shared_room(const std::string& owner_token, const std::string& guest_token,
                          json options = {{"preset", "public_chat"}}) {
    const auto room = create_room(owner_token, options);
    as(guest_token, "POST", build_path("/_matrix/client/v3/join", {room}));
    return room;
  }

  // Waits until A's client knows the room.
  void wait_known(const std::string& room) {
    wait_until([&] { return client_call("roomDetails", args(room)).ok; });
  }

  // Sends an event by raw HTTP and returns its id. Every send takes a fresh transaction id,
  // because the server treats a repeated one from the same session as a retry and answers with the
  // earlier event.
  std::string send_as(const std::string& token, const std::string& room, const std::string& type,
                      const json& content) {
    return as(token, "PUT",
              build_path("/_matrix/client/v3/rooms",
                         {room, "send", type, "t" + std::to_string(++transaction_)}),
              content)
        .value("event_id", "");
  }

  std::string upload(std::uint64_t client, const testing::Bytes& bytes, const std::string& mime) {
    const auto answer = driver_.call("HalvorClient.uploadMedia",
                                     args(json{{"$bytes", 0}}, mime).dump(), client, {bytes});
    EXPECT_TRUE(answer.ok) << answer.json;
    const auto url = json::parse(answer.json);
    return url.is_string() ? url.get<std::string>() : "";
  }

  // The content of the newest message in the room as B reads it, once there is one.
  json wait_for_message(const std::string& room) {
    json content;
    wait_until([&] {
      // With dir=b the page runs from newest to oldest, so the first message met is the latest.
      // Membership and other state events are in the same list and are skipped.
      const auto page =
          as(b_.access_token, "GET",
             build_path("/_matrix/client/v3/rooms", {room, "messages"}) + "?dir=b&limit=10");
      for (const auto& event : page.at("chunk")) {
        if (event.value("type", "") == "m.room.message") {
          content = event.at("content");
          return true;
        }
      }
      return false;
    });
    return content;
  }

  int transaction_ = 0;
};

TEST_F(RoomEvents, MediaAndThumbnailsComeFromTheServerOnceAndThenFromTheCache) {
  // A client of its own signs in through this proxy, so that its requests can be counted; an
  // answer from the cache is seen by the count not rising.
  sdk::sync::testing::LoopbackProxy proxy(server_.state().port);
  const auto client = handle_of(call("HalvorClient.loginPassword",
                                     args("http://127.0.0.1:" + std::to_string(proxy.port()),
                                          a_.user_id, a_.password, "media", store_config("m"))));
  const auto image = gradient_png(64);
  const auto url = upload(client, image, "image/png");
  ASSERT_TRUE(url.starts_with("mxc://")) << url;

  // The second round must give the same bytes without another request. A count of 1 after both
  // rounds also shows that the upload did not fill the cache by itself.
  for (int round = 0; round < 2; ++round) {
    const auto whole =
        driver_.call("HalvorClient.media", args(json{{"url", url}}, nullptr, 240).dump(), client);
    ASSERT_TRUE(whole.ok) << whole.json;
    ASSERT_EQ(whole.attachments.size(), 1u);
    // The bytes must be those uploaded, even though the call also passes a 240.
    EXPECT_EQ(whole.attachments[0], image);
  }
  EXPECT_EQ(proxy.sent_count("GET /_matrix/client/v1/media/download/"), 1u);

  // Null is taken as "don't crop", so the three rounds ask for one scaled and two cropped
  // thumbnails. One request of each kind means that the variants are cached apart and that the
  // second crop came from the cache.
  for (const json& crop : {json(nullptr), json(true), json(true)}) {
    const auto thumbnail =
        driver_.call("HalvorClient.thumbnail", args(url, 16, 16, crop).dump(), client);
    ASSERT_TRUE(thumbnail.ok) << thumbnail.json;
    ASSERT_EQ(thumbnail.attachments.size(), 1u);
    // The server makes the thumbnail, so its bytes can't be foretold and are not compared.
    EXPECT_FALSE(thumbnail.attachments[0].empty());
  }
  EXPECT_EQ(proxy.sent_count("method=scale"), 1u);
  EXPECT_EQ(proxy.sent_count("method=crop"), 1u);

  // A well-formed address of media that doesn't exist does reach the server, hence the code
  // "matrix"; the next two calls fail in the client with codes of its own.
  const auto unknown =
      call("HalvorClient.media", args(json{{"url", "mxc://localhost/nothing"}}, 32, 32), client);
  expect_error(unknown, "matrix");
  expect_error(call("HalvorClient.media", args(json::object(), nullptr, nullptr), client),
               "invalidId", "invalid identifier: media source: missing field `url`");
  expect_error(call("HalvorClient.thumbnail", args("not mxc", 16, 16, nullptr), client), "sdk");

  // A malformed address is refused before any request, whole or as a thumbnail.
  const auto media_requests = proxy.sent_count("/_matrix/client/v1/media/");
  // The addresses try dots as a media id or server, extra path segments, dots in percent-encoding,
  // a blank in the server name and an empty server. Put into a request path, some of these would
  // point at another resource.
  for (const char* malformed : {"mxc://../x", "mxc://localhost/..", "mxc://localhost/a/../../x",
                                "mxc://localhost/%2e%2e", "mxc://local host/x", "mxc:///x"}) {
    SCOPED_TRACE(malformed);
    // Both answers are fetched before the loop body runs, so each address is tried whole and as a
    // thumbnail even if the first check fails.
    for (const auto& answer :
         {call("HalvorClient.media", args(json{{"url", malformed}}, nullptr, nullptr), client),
          call("HalvorClient.thumbnail", args(malformed, 16, 16, nullptr), client)}) {
      expect_error(answer, "sdk");
      EXPECT_NE(answer.value.value("message", "").find("not an mxc URI"), std::string::npos)
          << answer.value;
    }
  }
  // Compared with the count taken just before the loop, because the earlier calls already sent
  // media requests.
  EXPECT_EQ(proxy.sent_count("/_matrix/client/v1/media/"), media_requests);
}

TEST_F(RoomEvents, DecryptedMediaIsKeptUnderItsWholeRecordAndComesOnceFromTheServer) {
  sdk::sync::testing::LoopbackProxy proxy(server_.state().port);
  const auto client = handle_of(call("HalvorClient.loginPassword",
                                     args("http://127.0.0.1:" + std::to_string(proxy.port()),
                                          a_.user_id, a_.password, "media", store_config("e"))));
  // Multiplying by 13 and keeping the low byte runs through all 256 values before it repeats, so a
  // shifted or shortened result would not match.
  testing::Bytes secret(2048);
  for (std::size_t i = 0; i < secret.size(); ++i)
    secret[i] = static_cast<std::uint8_t>(i * 13);
  const auto uploaded = driver_.call("HalvorClient.uploadEncryptedMedia",
                                     args(json{{"$bytes", 0}}).dump(), client, {secret});
  ASSERT_TRUE(uploaded.ok) << uploaded.json;
  // The upload returns the record needed to read the file again, with its URL and key. It goes
  // back unchanged to download.
  const json file = json::parse(uploaded.json);
  const auto download = [&](const json& record) {
    return driver_.call("HalvorClient.media", args(json{{"file", record}}, nullptr, nullptr).dump(),
                        client);
  };
  // Both rounds must return the plaintext, though the server holds just the ciphertext; the single
  // request shows that the second round was answered locally.
  for (int round = 0; round < 2; ++round) {
    const auto plain = download(file);
    ASSERT_TRUE(plain.ok) << plain.json;
    EXPECT_EQ(plain.attachments.at(0), secret);
  }
  EXPECT_EQ(proxy.sent_count("GET /_matrix/client/v1/media/download/"), 1u);

  // The same URL under another key is not the cached plaintext.
  json other_key = file;
  // Only the key differs; the URL stays the same, so a cache that went by URL would hand out the
  // plaintext of the first record.
  other_key["key"]["k"] = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  const auto wrong = download(other_key);
  // Either outcome is accepted. Matrix encrypts attachments with AES in counter mode and hashes
  // the ciphertext, so a wrong key need not cause an error and may just give different bytes.
  EXPECT_TRUE(!wrong.ok || wrong.attachments.at(0) != secret);
  // The second request proves that the changed record missed the cache, which a failed decryption
  // alone would not show.
  EXPECT_EQ(proxy.sent_count("GET /_matrix/client/v1/media/download/"), 2u);
}

TEST_F(RoomEvents, UploadsWithAnUnreadableMimeTypeStillUpload) {
  // The text has blanks and a line break and can't be parsed as a type. The upload must go through
  // all the same, with its two bytes unchanged.
  const auto url = upload(client_, {'h', 'i'}, "not a mime type\r\nX-Injected: 1");
  ASSERT_TRUE(url.starts_with("mxc://")) << url;
  const auto media_id = url.substr(url.rfind('/') + 1);
  const auto server = url.substr(6, url.rfind('/') - 6);
  // B fetches the file by raw HTTP, so the check doesn't pass through the client that uploaded it.
  const auto response = server_.request(
      "GET", build_path("/_matrix/client/v1/media/download", {server, media_id}), b_.access_token);
  ASSERT_EQ(response.status, 200u);
  EXPECT_EQ(response.body, "hi");
}

// B writes both replies, so A's one link to either thread is having written a root. That is enough
// to count as participation.
TEST_F(RoomEvents, ThreadsListRootsWithTheirSummariesAndFilterByParticipation) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto own_root = send_as(a_.access_token, room, "m.room.message",
                                {{"msgtype", "m.text"}, {"body", "A's root"}});
  const auto other_root = send_as(b_.access_token, room, "m.room.message",
                                  {{"msgtype", "m.text"},
                                   {"body", "- B's root"},
                                   {"format", "org.matrix.custom.html"},
                                   {"formatted_body", "<ul><li>B's root</li></ul>"}});
  // A message becomes the root of a thread once another event points to it with m.thread, so each
  // root needs a reply before it can be listed.
  send_as(b_.access_token, room, "m.room.message",
          {{"msgtype", "m.text"},
           {"body", "reply"},
           {"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", own_root}}}});
  send_as(b_.access_token, room, "m.room.message",
          {{"msgtype", "m.text"},
           {"body", "side"},
           {"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", other_root}}}});
  wait_known(room);

  // The arguments after the room are whether to list just the threads A took part in, and the
  // token of the page, null for the first.
  const auto all = client_call("threads", args(room, false, nullptr));
  ASSERT_TRUE(all.ok) << all.value;
  ASSERT_EQ(all.value.at("threads").size(), 2u) << all.value;
  EXPECT_TRUE(all.value.at("next").is_null());
  json own;
  // The root is searched for by id, so the test doesn't depend on the order of the list; own stays
  // null if it is missing.
  for (const auto& thread : all.value.at("threads"))
    if (thread.at("rootEventId") == own_root)
      own = thread;
  ASSERT_FALSE(own.is_null()) << all.value;
  EXPECT_EQ(own.at("sender"), a_.user_id);
  EXPECT_EQ(own.at("body"), "A's root");
  // A plain root has null here and not an empty string, which lets a reader tell it from a
  // formatted one.
  EXPECT_TRUE(own.at("html").is_null()) << own;
  EXPECT_EQ(own.at("replies"), 1);
  EXPECT_EQ(own.at("latestSender"), b_.user_id);
  EXPECT_EQ(own.at("latestBody"), "reply");
  EXPECT_EQ(own.at("participated"), true);

  // A formatted root comes with its HTML, so that the list can draw it as a body.
  for (const auto& thread : all.value.at("threads"))
    if (thread.at("rootEventId") == other_root)
      EXPECT_EQ(thread.at("html"), "<ul><li>B's root</li></ul>") << thread;

  // Leaves out the thread that B both started and answered.
  const auto mine = client_call("threads", args(room, true, nullptr));
  ASSERT_TRUE(mine.ok) << mine.value;
  ASSERT_EQ(mine.value.at("threads").size(), 1u) << mine.value;
  EXPECT_EQ(mine.value.at("threads")[0].at("rootEventId"), own_root);

  // The participation flag has no default: null is an error and not the same as false.
  expect_error(client_call("threads", args(room, nullptr, nullptr)), "sdk");
  expect_error(client_call("threads", args("!unknown:localhost", false, nullptr)), "unknownRoom");
}

TEST_F(RoomEvents, ThreadsComeThirtyAPageAndTheNextTokenGoesOn) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  // 31 threads are one more than a page holds. Each root gets its reply before the next is sent,
  // so the threads have a clear order by age and "root 0" is the oldest.
  for (int i = 0; i < 31; ++i) {
    const auto root = send_as(b_.access_token, room, "m.room.message",
                              {{"msgtype", "m.text"}, {"body", "root " + std::to_string(i)}});
    send_as(b_.access_token, room, "m.room.message",
            {{"msgtype", "m.text"},
             {"body", "reply"},
             {"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", root}}}});
  }
  wait_known(room);
  const auto first = client_call("threads", args(room, false, nullptr));
  ASSERT_TRUE(first.ok) << first.value;
  EXPECT_EQ(first.value.at("threads").size(), 30u);
  ASSERT_TRUE(first.value.at("next").is_string()) << first.value;
  // The token goes back as it came. Newest threads come first, so the first page takes roots 30 to
  // 1 and leaves "root 0" alone on the second, whose null token marks the end.
  const auto second = client_call("threads", args(room, false, first.value.at("next")));
  ASSERT_TRUE(second.ok) << second.value;
  ASSERT_EQ(second.value.at("threads").size(), 1u);
  EXPECT_EQ(second.value.at("threads")[0].at("body"), "root 0");
  EXPECT_TRUE(second.value.at("next").is_null());
}

TEST_F(RoomEvents, ReadsAndWritesRawStateOfAnyType) {
  // A creates this room, which gives it the power to write state below.
  const auto room =
      shared_room(a_.access_token, b_.access_token, {{"preset", "public_chat"}, {"name", "Raw"}});
  wait_known(room);
  EXPECT_EQ(client_call("stateEvent", args(room, "m.room.name", "")).value,
            json({{"name", "Raw"}}));
  // State that was never set reads as null and not as an error.
  expect_null(client_call("stateEvent", args(room, "m.room.topic", "")));

  expect_null(client_call("setStateEvent", args(room, "org.example.note", "k", json{{"n", 1}})));
  EXPECT_EQ(client_call("stateEvent", args(room, "org.example.note", "k")).value, json({{"n", 1}}));
  // Matrix has no deletion of state, so an entry is cleared by writing an empty object. The client
  // reads such content back as null, the same as state that never existed.
  expect_null(client_call("setStateEvent", args(room, "org.example.note", "k", json::object())));
  expect_null(client_call("stateEvent", args(room, "org.example.note", "k")));

  const auto members = client_call("stateEventsOfType", args(room, "m.room.member"));
  ASSERT_TRUE(members.ok) << members.value;
  // Each entry is a pair with the state key first. Gathering the keys in a set leaves the order of
  // the members open.
  std::set<std::string> keys;
  for (const auto& pair : members.value)
    keys.insert(pair.at(0).get<std::string>());
  EXPECT_EQ(keys, (std::set<std::string>{a_.user_id, b_.user_id}));
  EXPECT_EQ(client_call("stateEventsOfType", args(room, "org.example.none")).value, json::array());

  expect_error(client_call("stateEvent", args("not a room", "m.room.name", "")), "invalidId");
  // Writing needs a room the client knows, whereas the read below of a room it doesn't know is
  // passed on to the server, whose refusal comes back as "matrix".
  expect_error(client_call("setStateEvent", args("!unknown:localhost", "x", "", json{{"a", 1}})),
               "unknownRoom");
  // A room A never joined: the server decides, and refuses.
  const auto elsewhere = create_room(b_.access_token, {{"preset", "private_chat"}});
  const auto refused = client_call("stateEvent", args(elsewhere, "m.room.name", ""));
  expect_error(refused, "matrix");
}

TEST_F(RoomEvents, SendsRawEventsReadsTheirSourceAndForwardsWithoutRelations) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto target = shared_room(a_.access_token, b_.access_token);
  wait_known(room);
  wait_known(target);

  // The value returned is the id of the new event, which the source lookup and the reply below
  // build on.
  const auto custom = client_call("sendEvent", args(room, "org.example.ping", json{{"n", 7}}));
  ASSERT_TRUE(custom.ok) << custom.value;
  const auto source = client_call("eventSource", args(room, custom.value));
  ASSERT_TRUE(source.ok) << source.value;
  EXPECT_EQ(source.value.at("roomId"), room);
  EXPECT_EQ(source.value.at("eventId"), custom.value);
  EXPECT_EQ(source.value.at("original").at("type"), "org.example.ping");
  EXPECT_EQ(source.value.at("original").at("content"), json({{"n", 7}}));
  // Null because the event was never encrypted; original already holds the readable form.
  EXPECT_TRUE(source.value.at("decrypted").is_null());

  // The reply carries both a mention of A and a relation to the event above, the two things that
  // must not travel along when it is forwarded.
  const auto reply = send_as(b_.access_token, room, "m.room.message",
                             {{"msgtype", "m.text"},
                              {"body", "a reply"},
                              {"m.mentions", {{"user_ids", {a_.user_id}}}},
                              {"m.relates_to", {{"m.in_reply_to", {{"event_id", custom.value}}}}}});
  expect_null(client_call("forwardEvent", args(room, reply, target)));
  const json forwarded = wait_for_message(target);
  // The relation is gone because its event isn't in the target room. The mention list is emptied
  // but its key stays, so the forwarded message names nobody to be notified.
  EXPECT_EQ(forwarded,
            json({{"msgtype", "m.text"}, {"body", "a reply"}, {"m.mentions", json::object()}}));

  expect_error(client_call("eventSource", args(room, "not an id")), "invalidId");
  expect_error(client_call("eventSource", args("!unknown:localhost", reply)), "unknownRoom");
  // Here the source room is known and the target isn't, so this shows that the target is looked up
  // as well.
  expect_error(client_call("forwardEvent", args(room, reply, "!unknown:localhost")), "unknownRoom");
  expect_error(client_call("sendEvent", args("!unknown:localhost", "x", json::object())),
               "unknownRoom");
}

TEST_F(RoomEvents, InAnEncryptedRoomARawEventGoesEncryptedAndItsSourceComesDecrypted) {
  // Given as initial state, so the room is encrypted from its creation and no message can slip in
  // before.
  const json encryption = {{"type", "m.room.encryption"},
                           {"state_key", ""},
                           {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
  // A private room needs B's invitation here, since shared_room joins B right after creating it.
  const auto room = shared_room(
      a_.access_token, b_.access_token,
      {{"preset", "private_chat"}, {"invite", {b_.user_id}}, {"initial_state", {encryption}}});
  wait_known(room);
  const auto sent = client_call(
      "sendEvent", args(room, "m.room.message", json{{"msgtype", "m.text"}, {"body", "secret"}}));
  ASSERT_TRUE(sent.ok) << sent.value;
  const std::string event_id = sent.value;
  // B's raw request shows what the server stores. The type there must be m.room.encrypted,
  // although the caller passed plain content and asked for no encryption.
  EXPECT_EQ(
      as(b_.access_token, "GET", build_path("/_matrix/client/v3/rooms", {room, "event", event_id}))
          .at("type"),
      "m.room.encrypted");

  const auto source = client_call("eventSource", args(room, event_id));
  ASSERT_TRUE(source.ok) << source.value;
  EXPECT_EQ(source.value.at("original").at("type"), "m.room.encrypted");
  // A can read its own message because its client holds the session key it was sent with.
  ASSERT_TRUE(source.value.at("decrypted").is_object()) << source.value;
  EXPECT_EQ(source.value.at("decrypted").at("type"), "m.room.message");
  EXPECT_EQ(source.value.at("decrypted").at("content").at("body"), "secret");

  // Forwarded into a plain room, it goes as the decrypted message.
  const auto plain = shared_room(a_.access_token, b_.access_token);
  wait_known(plain);
  expect_null(client_call("forwardEvent", args(room, event_id, plain)));
  const json forwarded = wait_for_message(plain);
  // The original had no m.mentions, so none is added; the key is emptied in the earlier forwarding
  // test because it was there to begin with.
  EXPECT_EQ(forwarded, json({{"msgtype", "m.text"}, {"body", "secret"}}));
}

TEST_F(RoomEvents, ForwardingAnUndecryptableEventIsRefused) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  const auto target = shared_room(a_.access_token, b_.access_token);
  // Ciphertext for which nobody holds a key.
  const auto sealed = send_as(b_.access_token, room, "m.room.encrypted",
                              {{"algorithm", "m.megolm.v1.aes-sha2"},
                               {"ciphertext", "AwgAEnAc"},
                               {"device_id", "NOPE"},
                               {"sender_key", "c2VuZGVy"},
                               {"session_id", "c2Vzc2lvbg"}});
  wait_known(room);
  wait_known(target);
  const auto source = client_call("eventSource", args(room, sealed));
  ASSERT_TRUE(source.ok) << source.value;
  // An undecryptable event is still a valid answer to eventSource: the call succeeds and decrypted
  // is null. Forwarding the same event is what fails.
  EXPECT_TRUE(source.value.at("decrypted").is_null());
  expect_error(client_call("forwardEvent", args(room, sealed, target)), "sdk",
               "the event could not be decrypted, so there is nothing readable to forward");
}

TEST_F(RoomEvents, JoinsTheRoomThatReplacedAnUpgradedOne) {
  const auto room = shared_room(b_.access_token, a_.access_token);
  wait_known(room);
  // The room is known but has no successor, which gives another error than a room the client has
  // never seen.
  expect_error(client_call("joinUpgradedRoom", args(room)), "invalidId",
               "invalid identifier: the room wasn't upgraded");
  expect_error(client_call("joinUpgradedRoom", args("!never:localhost")), "unknownRoom");

  // B made the room and so has the power to upgrade it. The server creates the replacement and
  // names it in its answer.
  const auto upgraded =
      as(b_.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room, "upgrade"}),
         {{"new_version", "10"}});
  const std::string replacement = upgraded.at("replacement_room");
  Answer joined;
  // The client learns of the upgrade by sync and refuses until then, as the call above shows, so
  // the join is repeated until it succeeds.
  wait_until([&] {
    joined = client_call("joinUpgradedRoom", args(room));
    return joined.ok;
  });
  EXPECT_EQ(joined.value, replacement);
  // Asks the server for A's membership, as the returned id alone would not prove that A has
  // joined.
  const auto membership = as(
      a_.access_token, "GET",
      build_path("/_matrix/client/v3/rooms", {replacement, "state", "m.room.member", a_.user_id}));
  EXPECT_EQ(membership.at("membership"), "join");
}

TEST_F(RoomEvents, LinkPreviewsComeFromTheServersFetchOfThePage) {
  // A small local site whose pages the homeserver reads, so the preview doesn't depend on the
  // network outside. Any target that doesn't start with "/bare" gets the full page.
  sdk::http::testing::StubServer site([](const sdk::http::testing::StubRequest& request) {
    sdk::http::testing::StubResponse response;
    response.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    // This page names its site but has no title, description or image to show.
    if (request.target.starts_with("/bare")) {
      response.body = "<html><head><meta property=\"og:site_name\" content=\"Only\"></head></html>";
    } else {
      response.body =
          "<html><head><meta property=\"og:title\" content=\"A page\">"
          "<meta property=\"og:description\" content=\"About it\">"
          "<meta property=\"og:site_name\" content=\"Loopback\"></head><body>x</body></html>";
    }
    return response;
  });
  const auto page = site.url("/page");
  const auto preview = client_call("urlPreview", args(page));
  ASSERT_TRUE(preview.ok) << preview.value;
  EXPECT_EQ(preview.value.at("url"), page);
  EXPECT_EQ(preview.value.at("title"), "A page");
  EXPECT_EQ(preview.value.at("description"), "About it");
  EXPECT_EQ(preview.value.at("siteName"), "Loopback");
  // The page has no og:image, so the field is null while the rest of the preview is kept.
  EXPECT_TRUE(preview.value.at("imageUrl").is_null());

  // A page that was fetched but offers too little to show gives null, whereas the unreachable
  // address below is an error.
  expect_null(client_call("urlPreview", args(site.url("/bare"))));
  const auto unreachable = client_call("urlPreview", args("http://127.0.0.1:1/nothing"));
  EXPECT_FALSE(unreachable.ok) << unreachable.value;
}

}  // namespace
}  // namespace halvorsine::integration
