/*
 * Loads the events a timeline focuses on, builds items from them and keeps those items current.
 * Each load or change first updates sources_ under mutex_, then publish turns the sources into
 * edits of items_, either by patching with layout_ or by building everything again. Building a
 * timeline subscribes to the store, loads, publishes and then starts the coroutines that follow
 * the store and the local echoes. Pagination and reply loading enter from outside and can
 * interleave with those coroutines at each co_await, so state is copied out under the lock, the
 * wait happens unlocked, and the result is merged under the lock again.
 */
#include "sdk/timeline/timeline.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "sdk/client/blocking_work.hpp"
#include "sdk/client/client.hpp"
#include "sdk/crypto/encryption.hpp"
#include "sdk/event_cache/messages_page.hpp"
#include "sdk/event_cache/room_event_cache.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/rooms/store_change_cursor.hpp"
#include "sdk/timeline/event_content.hpp"
#include "sdk/timeline/event_kinds.hpp"
#include "sdk/timeline/focus_requests.hpp"
#include "sdk/timeline/item_builder.hpp"
#include "sdk/timeline/item_diff.hpp"
#include "sdk/timeline/json_fields.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::sdk::timeline {
namespace {

using boost::asio::awaitable;
using nlohmann::json;

// How many events a timeline loads before anyone paginates.
constexpr std::size_t kFirstWindow = 50;

const char* const kNotSupported = "Pagination type not supported in this focus mode";
const char* const kEncryptedEventType = "m.room.encrypted";

// The read marker and the hiding of thread replies apply to the live focus, the root to a thread.
// The other focuses keep the defaults and use just the filter.
ItemSelection selection_for(const TimelineSetup& setup) {
  ItemSelection selection;
  selection.filter = setup.filter;
  if (const auto* live = std::get_if<focus::Live>(&setup.focus)) {
    selection.hide_thread_replies = live->hide_thread_replies;
    selection.read_marker = true;
  } else if (const auto* thread = std::get_if<focus::Thread>(&setup.focus)) {
    selection.thread_root = thread->root_event_id;
  }
  return selection;
}

// Texts that do not parse are skipped, so the result can be shorter than the input and indexes do
// not carry over.
std::vector<ParsedEvent> parse_all(const std::vector<std::string>& texts) {
  std::vector<ParsedEvent> events;
  events.reserve(texts.size());
  for (const auto& text : texts)
    if (auto event = parse_event(text))
      events.push_back(std::move(*event));
  return events;
}

std::vector<ParsedEvent> parse_cached(const std::vector<event_cache::CachedEvent>& cached) {
  std::vector<ParsedEvent> events;
  events.reserve(cached.size());
  for (const auto& event : cached)
    if (auto parsed = parse_event(event.json))
      events.push_back(std::move(*parsed));
  return events;
}

// Adds `older` (oldest first) before `events`, leaving out events already there; answers how
// many went in.
std::size_t prepend(std::vector<ParsedEvent>& events, std::vector<ParsedEvent> older) {
  std::set<std::string, std::less<>> known;
  for (const auto& event : events)
    known.insert(event.event_id);
  std::erase_if(older, [&](const ParsedEvent& e) { return known.contains(e.event_id); });
  events.insert(events.begin(), std::make_move_iterator(older.begin()),
                std::make_move_iterator(older.end()));
  // Moving the elements out leaves the vector's length unchanged, so this is still the number of
  // events added.
  return older.size();
}

// The set grows while events are added, so an id repeated within `newer` is dropped too. With a, b
// held and b, c, c coming in, the result is a, b, c. For an id already held, the held copy stays.
void append(std::vector<ParsedEvent>& events, std::vector<ParsedEvent> newer) {
  std::set<std::string, std::less<>> known;
  for (const auto& event : events)
    known.insert(event.event_id);
  for (auto& event : newer)
    if (known.insert(event.event_id).second)
      events.push_back(std::move(event));
}

Error no_store() {
  return Error::local("the client's store was closed");
}

// Which of the room's extras a timeline reads again.
struct ExtrasToRead {
  bool profiles = true;
  bool receipts = true;
  bool fully_read = true;
};

// An unset outer optional means the part was not read and the timeline keeps what it has. For
// `fully_read` the inner optional matters too: set but empty means the store was read and holds no
// marker, which clears the old one.
struct RoomExtras {
  std::optional<std::map<std::string, SenderProfile, std::less<>>> profiles;
  std::optional<std::vector<rooms::Receipt>> receipts;
  std::optional<std::optional<std::string>> fully_read;
};

// The first failing read ends the call and throws away what was read before it, so the caller
// changes either all the requested parts or none.
Expected<RoomExtras, Error> read_room_extras(rooms::RoomStore& store, const std::string& room_id,
                                             ExtrasToRead parts) {
  RoomExtras extras;
  if (parts.profiles) {
    auto members = store.members(room_id);
    if (!members)
      return unexpected(std::move(members.error()));
    auto& profiles = extras.profiles.emplace();
    for (auto& member : *members)
      profiles[member.user_id] =
          SenderProfile{true, std::move(member.display_name), std::move(member.avatar_url)};
  }
  if (parts.receipts) {
    auto receipts = store.receipts(room_id);
    if (!receipts)
      return unexpected(std::move(receipts.error()));
    extras.receipts = std::move(*receipts);
  }
  if (parts.fully_read) {
    auto fully_read = store.room_account_data(room_id, "m.fully_read");
    if (!fully_read)
      return unexpected(std::move(fully_read.error()));
    auto& event_id = extras.fully_read.emplace();
    if (*fully_read) {
      // Unparsable account data gives a discarded value, in which string_at finds nothing, so it
      // counts as having no marker.
      const auto event = json::parse(**fully_read, nullptr, false);
      event_id = string_at(event, "/content/event_id");
    }
  }
  return extras;
}

}  // namespace

// The timeline's following tasks run on one strand; letting go of the timeline cancels them
// there.
struct Timeline::Following {
  // A cancellation signal must not be emitted while its slot is in use on another thread. Running
  // the coroutines and the emits on the same strand keeps the two apart.
  explicit Following(const boost::asio::any_io_executor& executor)
      : strand(boost::asio::make_strand(executor)) {}
  boost::asio::strand<boost::asio::any_io_executor> strand;
  boost::asio::cancellation_signal store_signal;
  boost::asio::cancellation_signal echo_signal;
};

// The other two initialisers read setup_, so it has to be declared before selection_ and
// following_ in the class.
Timeline::Timeline(TimelineSetup setup)
    : setup_(std::move(setup)),
      selection_(selection_for(setup_)),
      following_(std::make_shared<Following>(setup_.client->executor())) {
  sources_.own_user_id = setup_.client->user_id()
                             ? std::optional(setup_.client->user_id()->as_string())
                             : std::nullopt;
}

Timeline::~Timeline() {
  // The posted handler runs after this object is gone, so it holds its own reference to the shared
  // state and does not touch `this`. Emitting here directly could race with a coroutine running on
  // the strand.
  auto following = following_;
  boost::asio::post(following->strand, [following] {
    following->store_signal.emit(boost::asio::cancellation_type::all);
    following->echo_signal.emit(boost::asio::cancellation_type::all);
  });
}

awaitable<Expected<std::shared_ptr<Timeline>, Error>> Timeline::build(TimelineSetup setup) {
  // The timeline is owned by a shared_ptr from the start because start_following calls
  // weak_from_this, which gives an empty pointer for an object without such an owner.
  std::shared_ptr<Timeline> timeline(new Timeline(std::move(setup)));
  // Subscribed before the first read, so that a write landing while the timeline loads is
  // still taken once it follows the store; the read sees at least the writes up to `read_up_to`.
  std::optional<StoreSubscriber> store_changes;
  std::uint64_t read_up_to = 0;
  if (auto store = timeline->setup_.client->room_store()) {
    store_changes.emplace(store->changes().subscribe());
    if (const auto last = store->changes().get())
      read_up_to = last->sequence;
  }
  auto loaded = co_await timeline->load_first();
  if (!loaded)
    co_return unexpected(std::move(loaded.error()));
  // Following begins after the load has succeeded and its items are published, so a failed load
  // leaves no coroutine behind.
  timeline->start_following(std::move(store_changes), read_up_to);
  co_return timeline;
}

awaitable<Expected<Unit, Error>> Timeline::load_first() {
  const auto& api = setup_.client->api();
  // Pinned and event focuses take no local echoes. start_following tests the same condition before
  // it subscribes; the two have to stay alike, or echoes would be loaded and not followed, or the
  // other way round.
  if (setup_.echoes && !std::holds_alternative<focus::PinnedEvents>(setup_.focus) &&
      !std::holds_alternative<focus::Event>(setup_.focus)) {
    std::lock_guard lock(mutex_);
    rebuilt_sources().echoes = setup_.echoes->get();
  }
  if (std::holds_alternative<focus::Live>(setup_.focus)) {
    auto loaded = co_await reload_live();
    if (!loaded)
      co_return loaded;
  } else if (std::holds_alternative<focus::Thread>(setup_.focus)) {
    auto loaded = co_await load_thread();
    if (!loaded)
      co_return loaded;
  } else if (std::holds_alternative<focus::PinnedEvents>(setup_.focus)) {
    auto loaded = co_await load_pinned();
    if (!loaded)
      co_return loaded;
  } else if (const auto* event = std::get_if<focus::Event>(&setup_.focus)) {
    auto context =
        co_await fetch_event_context(api, setup_.room_id, event->event_id, event->context);
    if (!context)
      co_return unexpected(std::move(context.error()));
    // The events before the focused one arrive newest first, while the sources are kept oldest
    // first. The ones after it already run in the right direction.
    std::reverse(context->before.begin(), context->before.end());
    auto before = co_await readable(std::move(context->before));
    std::vector<std::string> focused_event;
    focused_event.push_back(std::move(context->event));
    auto focused = co_await readable(std::move(focused_event));
    auto after = co_await readable(std::move(context->after));
    // The lock is taken once all three parts are readable, so that it is not held across a
    // co_await, where another coroutine on the same thread could block on it.
    std::lock_guard lock(mutex_);
    rebuilt_sources().events = parse_all(before);
    append(rebuilt_sources().events, parse_all(focused));
    append(rebuilt_sources().events, parse_all(after));
    // The two ends of the context become the starting points for paginate_back and
    // paginate_forward.
    back_token_ = context->start;
    forward_token_ = context->end;
  }
  // Profiles, receipts and the read marker are in place before the one publish below, so the first
  // items already carry them. A failure here fails the whole load, with nothing published.
  auto extras = co_await load_room_extras();
  if (!extras)
    co_return extras;
  publish();
  co_return Unit{};
}

// Replaces the held events with the newest window instead of merging, so older pages loaded
// earlier are dropped and have to be paginated again. It does not publish; that is left to the
// caller.
awaitable<Expected<Unit, Error>> Timeline::reload_live() {
  auto store = setup_.client->room_store();
  if (!store)
    co_return unexpected(no_store());
  event_cache::RoomEventCache cache(store, setup_.client->api(), setup_.room_id);
  auto run = co_await cache.latest(kFirstWindow);
  if (!run)
    co_return unexpected(std::move(run.error()));
  std::lock_guard lock(mutex_);
  // Tells a paginate_back that is waiting for its page that the events it wanted to extend are
  // gone.
  ++live_run_;
  rebuilt_sources().events = parse_cached(run->events);
  rebuilt_sources().start_reached = run->start_reached;
  // With an empty run both positions stay unset, which makes the next take_newer_live reload and
  // the next paginate_back start from the newest end.
  oldest_position_.reset();
  newest_position_.reset();
  if (!run->events.empty()) {
    oldest_position_ = run->events.front().position;
    newest_position_ = run->events.back().position;
  }
  co_return Unit{};
}

// Works in three steps: read rewritten events in the held range again, add what came after the
// newest held position, and fall back to reload_live when that is not possible. Sources are
// updated here, and take_store_change publishes them.
awaitable<void> Timeline::take_newer_live(std::size_t expected_count, bool rewritten) {
  std::optional<std::int64_t> oldest;
  std::optional<std::int64_t> newest;
  {
    // Both positions are copied for use across the waits below; the newest one is compared again
    // before new events are added.
    std::lock_guard lock(mutex_);
    oldest = oldest_position_;
    newest = newest_position_;
  }
  auto store = setup_.client->room_store();
  if (!store)
    co_return;
  event_cache::RoomEventCache cache(store, setup_.client->api(), setup_.room_id,
                                    setup_.client->opened_encryption());
  // What the timeline holds stays: it has been shown, and whoever was told that the room's
  // start is loaded relies on it. Events rewritten in place (decrypted) are read again, and
  // the new events are added after the held ones, a gap between them filled from the server.
  if (rewritten && oldest && newest) {
    auto held = co_await cache.between(*oldest, *newest);
    if (held) {
      std::lock_guard lock(mutex_);
      take_rewritten(*held);
    }
  }
  if (newest) {
    auto after = co_await cache.after(*newest, expected_count);
    if (after && *after) {
      std::lock_guard lock(mutex_);
      // If the newest position moved during the wait, these events may no longer follow directly
      // on what is held, so they are dropped and the timeline reloads.
      if (newest_position_ == newest) {
        // The position comes from the cached run and not from the parsed events, so an event that
        // fails to parse still moves it on and is not fetched again each time.
        if (!(*after)->empty())
          newest_position_ = (*after)->back().position;
        // The store holds each event of a room once, and these come after all the held ones.
        for (auto& event : parse_cached(**after))
          sources_.events.push_back(std::move(event));
        co_return;
      }
    }
  }
  // Nothing held yet, or too much missing to fetch: start again from the newest events.
  co_await reload_live();
}

// Swaps in the new text of held events without moving them, so order and positions stay valid. The
// caller holds mutex_. The layout is dropped because a decrypted event can become a different
// item, or relate to another one, in ways that ItemChanges does not describe.
void Timeline::take_rewritten(const std::vector<event_cache::CachedEvent>& held) {
  layout_.reset();
  // The map borrows ids and texts from `held`, which has to outlive it and stay unchanged.
  std::map<std::string_view, const std::string*> texts;
  for (const auto& event : held)
    texts.emplace(event.event_id, &event.json);
  for (auto& event : sources_.events) {
    const auto found = texts.find(event.event_id);
    // An unchanged text is skipped, which saves parsing it again. A new text that does not parse
    // leaves the old event in place.
    if (found == texts.end() || *found->second == *event.text)
      continue;
    if (auto parsed = parse_event(*found->second))
      event = std::move(*parsed);
  }
}

awaitable<Expected<Unit, Error>> Timeline::load_thread() {
  const auto& api = setup_.client->api();
  const std::string root_id = std::get<focus::Thread>(setup_.focus).root_event_id;
  auto root = co_await fetch_event(api, setup_.room_id, root_id);
  if (!root)
    co_return unexpected(std::move(root.error()));
  auto replies =
      co_await fetch_thread_replies(api, setup_.room_id, root_id, std::nullopt, kFirstWindow);
  if (!replies)
    co_return unexpected(std::move(replies.error()));
  // Replies come newest first and are turned round to follow the root in reading order.
  std::reverse(replies->events.begin(), replies->events.end());
  std::vector<std::string> root_event;
  root_event.push_back(std::move(*root));
  auto readable_root = co_await readable(std::move(root_event));
  auto readable_replies = co_await readable(std::move(replies->events));
  std::lock_guard lock(mutex_);
  rebuilt_sources().events = parse_all(readable_root);
  // Going through append rather than a plain insert keeps the root from showing twice should the
  // page of replies include it.
  append(rebuilt_sources().events, parse_all(readable_replies));
  back_token_ = replies->next;
  // No further token means that the thread is loaded back to its beginning.
  rebuilt_sources().start_reached = !replies->next;
  co_return Unit{};
}

awaitable<Expected<Unit, Error>> Timeline::load_room_extras() {
  co_return co_await load_room_extras(true, true, true);
}

awaitable<Expected<Unit, Error>> Timeline::load_room_extras(bool profiles, bool receipts,
                                                            bool fully_read) {
  auto store = setup_.client->room_store();
  if (!store)
    co_return unexpected(no_store());
  const std::string room_id = setup_.room_id;
  const ExtrasToRead parts{profiles, receipts, fully_read};
  // The lambda borrows `store`, `room_id` and `parts` from this coroutine's frame, which stays
  // alive while the co_await below waits for it.
  auto read = [&] { return read_room_extras(*store, room_id, parts); };
  auto extras = co_await client::run_blocking(read);
  if (!extras)
    co_return unexpected(std::move(extras.error()));
  std::lock_guard lock(mutex_);
  // A changed profile can alter any item of that sender, so it goes through rebuilt_sources and
  // forces a full build. Receipts and the read marker are written to sources_ directly, which
  // keeps the layout so that publish can patch just the items they touch.
  if (extras->profiles)
    rebuilt_sources().profiles = std::move(*extras->profiles);
  if (extras->receipts)
    sources_.receipts = std::move(*extras->receipts);
  if (extras->fully_read)
    sources_.fully_read = std::move(*extras->fully_read);
  co_return Unit{};
}

// Reads the list of pinned ids from the room state and fetches the events one after another, so
// the items keep the order of the list and not that of time. Missing or malformed state gives an
// empty list, which clears the timeline.
awaitable<Expected<Unit, Error>> Timeline::load_pinned() {
  auto store = setup_.client->room_store();
  if (!store)
    co_return unexpected(no_store());
  const std::string room_id = setup_.room_id;
  auto read = [&] { return store->state_event(room_id, "m.room.pinned_events", ""); };
  auto state = co_await client::run_blocking(read);
  if (!state)
    co_return unexpected(std::move(state.error()));
  std::vector<std::string> pinned;
  if (*state) {
    const auto event = json::parse(**state, nullptr, false);
    // Entries that are not strings are passed over and the rest of the list still counts.
    if (const auto* ids = value_at(event, "/content/pinned"); ids && ids->is_array())
      for (const auto& id : *ids)
        if (id.is_string())
          pinned.push_back(id.get<std::string>());
  }
  std::vector<std::string> texts;
  for (const auto& id : pinned) {
    // A pinned event the server no longer gives (redacted away, not visible) is left out.
    auto event = co_await fetch_event(setup_.client->api(), room_id, id);
    if (event)
      texts.push_back(std::move(*event));
  }
  texts = co_await readable(std::move(texts));
  // The sources are replaced in one step at the end, so the previous pinned events stay up while
  // the new ones are fetched.
  std::lock_guard lock(mutex_);
  rebuilt_sources().events = parse_all(texts);
  co_return Unit{};
}

awaitable<std::vector<std::string>> Timeline::readable(std::vector<std::string> events) {
  // A plain search of the text avoids parsing each event just to learn its type. It can also hit a
  // message that merely mentions the type, in which case the list goes through the decryption call
  // although nothing in it is encrypted.
  const bool encrypted = std::any_of(events.begin(), events.end(), [](const std::string& text) {
    return text.find(kEncryptedEventType) != std::string::npos;
  });
  if (!encrypted)
    co_return events;
  auto encryption = co_await setup_.client->encryption();
  // Without encryption the events are returned as they came, still encrypted, and can be tried
  // again later.
  if (!encryption)
    co_return events;
  co_return co_await (*encryption)->decrypt_loaded_events(setup_.room_id, std::move(events));
}

// Tries the events that are still encrypted once more and answers whether any of them became
// readable, which tells the caller to publish. The texts are copied so that decryption can run
// without the lock.
awaitable<bool> Timeline::decrypt_loaded_again() {
  std::vector<std::string> waiting;
  {
    std::lock_guard lock(mutex_);
    for (const auto& event : sources_.events)
      if (event.json && event.json->value("type", "") == kEncryptedEventType)
        waiting.push_back(*event.text);
  }
  if (waiting.empty())
    co_return false;
  auto now = parse_all(co_await readable(std::move(waiting)));
  // Events that are still encrypted are dropped from the result, so they neither replace their
  // held copies nor cause a publish.
  std::erase_if(now, [](const ParsedEvent& event) {
    return event.json && event.json->value("type", "") == kEncryptedEventType;
  });
  if (now.empty())
    co_return false;
  std::lock_guard lock(mutex_);
  layout_.reset();
  for (auto& decrypted : now) {
    // Each event is looked up by id and not by a remembered index, because pagination may have
    // shifted the list during the wait. One that is no longer held is skipped.
    const auto found = std::find_if(
        sources_.events.begin(), sources_.events.end(),
        [&](const ParsedEvent& event) { return event.event_id == decrypted.event_id; });
    if (found != sources_.events.end())
      *found = std::move(decrypted);
  }
  co_return true;
}

// Takes mutex_ itself, so callers leave their own locked block before calling it.
void Timeline::publish() {
  std::lock_guard lock(mutex_);
  publish_all();
}

// Tries to patch the items using the layout of the last build. When there is no layout, or the
// batch answers false, it builds everything. Callers can therefore describe their change here
// without knowing whether the sources were replaced in the meantime.
void Timeline::publish(const ItemChanges& changes) {
  std::lock_guard lock(mutex_);
  if (layout_ && items_.batch([&](VectorEditor<TimelineItem>& editor) {
        return take_item_changes(editor, sources_, selection_, changes, *layout_);
      }))
    return;
  publish_all();
}

// Needs mutex_ held by the caller. Although every item is built again, edit_to compares the result
// with the current items, so subscribers get the differences where enough items are shared. The
// new layout replaces the old one, which described the previous items.
void Timeline::publish_all() {
  auto built = build_items_with_layout(sources_, selection_);
  layout_ = std::move(built.layout);
  items_.batch(
      [&](VectorEditor<TimelineItem>& editor) { edit_to(editor, std::move(built.items)); });
}

// The way to write to the sources when ItemChanges cannot express the change: dropping the layout
// makes the next publish build everything. Writing to sources_ directly is for events added at
// either end, receipts and the read marker, which the patch is told about. Call it with mutex_
// held.
ItemSources& Timeline::rebuilt_sources() {
  layout_.reset();
  return sources_;
}

// Answers true once nothing older is left. The live focus pages through the event cache by
// position; thread and event focuses page with server tokens, and pinned events have no pages.
awaitable<Expected<bool, Error>> Timeline::paginate_back(std::uint16_t count) {
  const auto& api = setup_.client->api();
  if (std::holds_alternative<focus::PinnedEvents>(setup_.focus))
    co_return unexpected(Error::local(kNotSupported));
  if (std::holds_alternative<focus::Live>(setup_.focus)) {
    auto store = setup_.client->room_store();
    if (!store)
      co_return unexpected(no_store());
    // With nothing held, the largest position stands for the newest end, so the page is simply the
    // latest events.
    std::int64_t before = std::numeric_limits<std::int64_t>::max();
    std::uint64_t run_at_start = 0;
    {
      std::lock_guard lock(mutex_);
      if (oldest_position_)
        before = *oldest_position_;
      // Copied together with the position in one locked block, so that both describe the same run
      // of events.
      run_at_start = live_run_;
    }
    event_cache::RoomEventCache cache(store, api, setup_.room_id,
                                      setup_.client->opened_encryption());
    auto run = co_await cache.before(before, count);
    std::size_t prepended = 0;
    if (!run)
      co_return unexpected(std::move(run.error()));
    {
      std::lock_guard lock(mutex_);
      // The timeline started again from the newest events meanwhile: these older ones no
      // longer join what it holds, and its start is not reached.
      if (live_run_ != run_at_start)
        co_return false;
      if (!run->events.empty()) {
        // Positions are widened from the cached run itself, so events that fail to parse are still
        // counted as passed and the next page starts before them.
        if (!oldest_position_ || run->events.front().position < *oldest_position_)
          oldest_position_ = run->events.front().position;
        if (!newest_position_)
          newest_position_ = run->events.back().position;
      }
      // The cached run before the held events holds none of them: the page goes in front.
      prepended = prepend(sources_.events, parse_cached(run->events));
      sources_.start_reached = run->start_reached;
    }
    // The count is the number that actually went in, not the page size, because publish needs to
    // know how many events now stand before those in its layout.
    publish(ItemChanges{.prepended = prepended});
    co_return run->start_reached;
  }
  std::optional<std::string> from;
  {
    std::lock_guard lock(mutex_);
    from = back_token_;
  }
  // No token means that an earlier page was the last one, or that the load gave none. The flag is
  // set and published even so, so the items can show that the start is reached.
  if (!from) {
    {
      std::lock_guard lock(mutex_);
      rebuilt_sources().start_reached = true;
    }
    publish();
    co_return true;
  }
  std::vector<std::string> older;
  std::optional<std::string> next;
  if (const auto* thread = std::get_if<focus::Thread>(&setup_.focus)) {
    auto page = co_await fetch_thread_replies(api, setup_.room_id, thread->root_event_id, from,
                                              std::max<std::uint16_t>(count, 1));
    if (!page)
      co_return unexpected(std::move(page.error()));
    older = std::move(page->events);
    next = std::move(page->next);
  } else {
    auto page = co_await event_cache::fetch_messages(api, setup_.room_id, *from,
                                                     event_cache::Direction::backward,
                                                     std::max<std::uint16_t>(count, 1));
    if (!page)
      co_return unexpected(std::move(page.error()));
    for (auto& event : page->events)
      older.push_back(std::move(event.json));
    // An empty page counts as the end even when it carries a token; otherwise a caller that
    // repeats until the answer is true could keep asking without getting anything.
    if (!page->events.empty())
      next = std::move(page->end);
  }
  // Both kinds of backward page list the newest event first.
  std::reverse(older.begin(), older.end());
  older = co_await readable(std::move(older));
  const bool reached = !next;
  {
    std::lock_guard lock(mutex_);
    if (std::holds_alternative<focus::Thread>(setup_.focus)) {
      // The root stays first.
      std::vector<ParsedEvent> root;
      // The root is lifted out so that the page lands between it and the held replies. With R, r3,
      // r4 held and r1, r2 loaded, the list goes to r3, r4, then r1, r2, r3, r4, then R, r1, r2,
      // r3, r4.
      if (!sources_.events.empty()) {
        root.push_back(std::move(sources_.events.front()));
        sources_.events.erase(sources_.events.begin());
      }
      prepend(rebuilt_sources().events, parse_all(older));
      prepend(rebuilt_sources().events, std::move(root));
    } else {
      prepend(rebuilt_sources().events, parse_all(older));
    }
    // The token moves on together with the events it belongs to. A failed fetch returns earlier
    // and leaves it alone, so the same page can be asked for again.
    back_token_ = next;
    rebuilt_sources().start_reached = reached;
  }
  publish();
  co_return reached;
}

awaitable<Expected<bool, Error>> Timeline::paginate_forward(std::uint16_t count) {
  // The live focus already ends at the newest events and gets later ones by following the store,
  // so there is nothing to page towards.
  if (std::holds_alternative<focus::Live>(setup_.focus))
    co_return true;
  if (!std::holds_alternative<focus::Event>(setup_.focus))
    co_return unexpected(Error::local(kNotSupported));
  std::optional<std::string> from;
  {
    std::lock_guard lock(mutex_);
    from = forward_token_;
  }
  // The token is cleared when the newest end is reached, so later calls end here without a
  // request.
  if (!from)
    co_return true;
  auto page = co_await event_cache::fetch_messages(setup_.client->api(), setup_.room_id, *from,
                                                   event_cache::Direction::forward,
                                                   std::max<std::uint16_t>(count, 1));
  if (!page)
    co_return unexpected(std::move(page.error()));
  std::vector<std::string> newer;
  for (auto& event : page->events)
    newer.push_back(std::move(event.json));
  // Worked out before `newer` is moved into the decryption call, after which its emptiness would
  // say nothing about the page.
  const bool reached = newer.empty() || !page->end;
  newer = co_await readable(std::move(newer));
  {
    std::lock_guard lock(mutex_);
    append(rebuilt_sources().events, parse_all(newer));
    forward_token_ = reached ? std::nullopt : page->end;
  }
  publish();
  co_return reached;
}

// Loads the event that a reply answers, in two published stages: first marked as loading, then
// loaded or failed. The result is stored under the id of the replied-to event, so several replies
// to one event share a single load. A failed load is not an error of this call; it shows in the
// state of the details, and a later call tries again.
awaitable<Expected<Unit, Error>> Timeline::fetch_reply_details(std::string event_id) {
  const auto not_found = [&] {
    return unexpected(Error::local("Event not found in timeline: " + event_id));
  };
  // The reply's replied-to event, when the reply is a remote item still to be loaded.
  const auto replied_to = [&]() -> std::optional<std::optional<std::string>> {
    for (const auto& item : items_.get()) {
      const auto* event = item.event();
      if (!event || event->local || event->event_id != event_id)
        continue;
      // An inner none means there is nothing to do: the event is no reply, or its details are
      // loaded or on their way. The outer none at the end means that no remote item has this id.
      if (!event->reply || event->reply->state == ReplyDetails::State::loading ||
          event->reply->state == ReplyDetails::State::loaded)
        return std::optional<std::string>();
      return std::optional<std::string>(event->reply->event_id);
    }
    return std::nullopt;
  };
  std::optional<std::string> target;
  {
    std::lock_guard lock(mutex_);  // one caller at a time marks a reply as loading
    auto found = replied_to();
    if (!found)
      co_return not_found();
    if (!*found)
      co_return Unit{};
    target = **found;
    // Another call may have started the load since the items were last published.
    if (const auto pending = sources_.replies.find(*target);
        pending != sources_.replies.end() && pending->second.state == ReplyDetails::State::loading)
      co_return Unit{};
    // The mark is set under the same lock as the check above, so two callers cannot both start the
    // request.
    rebuilt_sources().replies[*target] =
        ReplyDetails{*target, ReplyDetails::State::loading, std::nullopt};
  }
  publish();
  auto loaded = co_await fetch_event(setup_.client->api(), setup_.room_id, *target);
  if (loaded) {
    std::vector<std::string> texts;
    texts.push_back(std::move(*loaded));
    texts = co_await readable(std::move(texts));
    *loaded = std::move(texts.front());
  }
  {
    std::lock_guard lock(mutex_);
    // Starts out as failed, so a failed request and a text that does not parse both end in that
    // state without further code.
    ReplyDetails details{*target, ReplyDetails::State::failed, std::nullopt};
    if (loaded) {
      if (auto event = parse_event(*loaded)) {
        RepliedToEvent replied;
        replied.sender = string_member(*event->json, "sender").value_or("");
        // A sender without a known profile leaves `profile` unset, and the reply is still counted
        // as loaded.
        if (const auto profile = sources_.profiles.find(replied.sender);
            profile != sources_.profiles.end())
          replied.profile = profile->second;
        replied.content = content_of_event(*event->json, nullptr, std::nullopt);
        details = ReplyDetails{*target, ReplyDetails::State::loaded, std::move(replied)};
      }
    }
    rebuilt_sources().replies[*target] = std::move(details);
  }
  publish();
  // The reply itself may have left the timeline during the request, so it is looked for again. The
  // loaded details stay in the sources either way.
  for (const auto& item : items_.get())
    if (const auto* event = item.event(); event && !event->local && event->event_id == event_id)
      co_return Unit{};
  co_return not_found();
}

// Holds the timeline weakly while it waits, so a running follower does not keep it alive. The
// unnamed last parameter keeps the strand and the signals alive for as long as the coroutine
// exists, even after the timeline is gone.
awaitable<void> Timeline::follow_store(std::weak_ptr<Timeline> weak, StoreSubscriber changes,
                                       std::uint64_t read_up_to,
                                       std::shared_ptr<Following> /*following*/) {
  // Every write after `read_up_to` is taken, even one the first read already saw (taking a
  // change twice adds nothing). Writes skipped while the subscriber lagged, those during the
  // first read included, show as a gap in the sequence.
  rooms::StoreChangeCursor cursor(std::move(changes), read_up_to);
  for (;;) {
    auto followed = co_await cursor.next();
    if (!followed)
      co_return;
    // This strong reference lasts for one change and is released before the next wait. Changes are
    // taken one at a time, in the order of the store.
    auto self = weak.lock();
    if (!self)
      co_return;
    co_await self->take_store_change(*followed->change, followed->missed);
  }
}

awaitable<void> Timeline::follow_echoes(std::weak_ptr<Timeline> weak, EchoSubscriber echoes,
                                        std::shared_ptr<Following> /*following*/) {
  for (;;) {
    // as_tuple hands an error, cancellation included, back as a value, so the end of following is
    // an ordinary return and not an exception in a detached coroutine.
    auto [failed, batch] = co_await echoes.next(boost::asio::as_tuple(boost::asio::use_awaitable));
    if (failed || !batch)
      co_return;
    auto self = weak.lock();
    if (!self)
      co_return;
    {
      std::lock_guard lock(self->mutex_);
      // The batch serves as a signal, and the whole list is read afresh. That way missed or
      // combined batches do no harm, as the sources get the echoes as they stand now.
      self->rebuilt_sources().echoes = self->setup_.echoes->get();
    }
    self->publish();
  }
}

// Each follower gets its own cancellation slot, because a slot holds one handler at a time. Both
// run on the strand on which the destructor emits the signals.
void Timeline::start_following(std::optional<StoreSubscriber> store_changes,
                               std::uint64_t read_up_to) {
  if (store_changes) {
    auto following =
        follow_store(weak_from_this(), std::move(*store_changes), read_up_to, following_);
    boost::asio::co_spawn(following_->strand, std::move(following),
                          boost::asio::bind_cancellation_slot(following_->store_signal.slot(),
                                                              boost::asio::detached));
  }
  if (setup_.echoes && !std::holds_alternative<focus::PinnedEvents>(setup_.focus) &&
      !std::holds_alternative<focus::Event>(setup_.focus)) {
    auto following = follow_echoes(weak_from_this(), setup_.echoes->subscribe(), following_);
    boost::asio::co_spawn(
        following_->strand, std::move(following),
        boost::asio::bind_cancellation_slot(following_->echo_signal.slot(), boost::asio::detached));
  }
}

// Works out which parts of the timeline a store change touches, reads those again and publishes
// once at the end. `changed` asks for a full build, while item_changes describes what can be
// patched. When writes were missed, the change does not tell everything that happened, so each
// part is treated as touched.
awaitable<void> Timeline::take_store_change(const rooms::StoreChanges& change, bool missed) {
  const std::string& room_id = setup_.room_id;
  const auto appended = change.timelines.find(room_id);
  const bool grew = appended != change.timelines.end();
  // Events already shown were rewritten (decrypted): they are read again.
  missed = missed || change.rewritten_timelines.contains(room_id);
  bool changed = false;
  ItemChanges item_changes;
  if (std::holds_alternative<focus::Live>(setup_.focus) && (grew || missed)) {
    // With no growth reported the expected count is 0, and the call is then made for the missed or
    // rewritten events.
    co_await take_newer_live(grew ? appended->second.event_count : 0,
                             change.rewritten_timelines.contains(room_id));
    // Holds as well when take_newer_live had to reload: that dropped the layout, so the publish
    // below builds everything although it is given a patch.
    item_changes.appended = true;
  } else if (std::holds_alternative<focus::Thread>(setup_.focus) && missed) {
    // Replies may have come in the writes that were skipped: load the thread afresh.
    auto loaded = co_await load_thread();
    // A failed load leaves the sources as they were, so there is nothing to publish for it.
    changed = loaded.has_value();
  } else if (const auto* thread = std::get_if<focus::Thread>(&setup_.focus); thread && grew) {
    auto store = setup_.client->room_store();
    if (store) {
      event_cache::RoomEventCache cache(store, setup_.client->api(), room_id);
      auto run = co_await cache.latest(appended->second.event_count + 1);
      if (run) {
        std::vector<ParsedEvent> replies;
        for (auto& event : parse_cached(run->events)) {
          // The cached run covers the whole room, so it is narrowed here. Events without a
          // relation and m.thread replies to another root are left out; append then drops those
          // already held.
          const auto relation = relation_of(*event.json);
          if (relation && relation->event_id == thread->root_event_id)
            replies.push_back(std::move(event));  // replies and what relates to them
          else if (relation && relation->rel_type != "m.thread")
            replies.push_back(std::move(event));  // edits, reactions of thread events
        }
        std::lock_guard lock(mutex_);
        append(rebuilt_sources().events, std::move(replies));
        changed = true;
      }
    }
  }
  // A key came for events of the room: those of an event focus that still wait for one may
  // read now (a thread and the pinned events are loaded afresh above and below).
  if (std::holds_alternative<focus::Event>(setup_.focus) &&
      change.rewritten_timelines.contains(room_id))
    changed = co_await decrypt_loaded_again() || changed;
  if (std::holds_alternative<focus::PinnedEvents>(setup_.focus) &&
      (missed || change.state.contains(room_id))) {
    // If this fails the old pinned events remain, and the publish that follows then finds nothing
    // new in them.
    co_await load_pinned();
    changed = true;
  }
  const auto account_data = change.room_account_data.find(room_id);
  // Display names and avatars come from member events, which are room state, so any state change
  // in the room has the profiles read again.
  const bool profiles = missed || change.state.contains(room_id);
  item_changes.receipts = missed || change.receipts.contains(room_id);
  item_changes.fully_read = missed || (account_data != change.room_account_data.end() &&
                                       account_data->second.contains("m.fully_read"));
  if (profiles || item_changes.receipts || item_changes.fully_read) {
    // A failed read leaves the previous values in place, and following goes on with the next
    // change.
    co_await load_room_extras(profiles, item_changes.receipts, item_changes.fully_read);
    changed = changed || profiles;
  }
  // What only added events or moved receipts or the read marker changes just the items it
  // touches; anything else builds every item.
  if (changed)
    publish();
  else if (item_changes.appended || item_changes.receipts || item_changes.fully_read)
    publish(item_changes);
}

std::optional<OwnReaction> Timeline::own_reaction(std::string_view event_id,
                                                  std::string_view key) const {
  // Searches the sources and not the published items, under the lock because the followers and
  // pagination write to them.
  const std::lock_guard lock(mutex_);
  return find_own_reaction(sources_, event_id, key);
}

}  // namespace halvorsine::sdk::timeline
