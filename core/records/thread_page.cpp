/*
 * Writes a page of threads as JSON, each thread flattened into one object that describes its root
 * event first and its latest reply after that.
 */
#include "core/records/thread_page.hpp"

#include "core/records/write_json.hpp"

namespace halvorsine::records {

// The plain body is written even when html is present. The three latest members are separate
// optionals, so each can be null on its own.
void write_json(JsonWriter& writer, const ThreadInfo& thread) {
  writer.begin_object();
  write_member(writer, "rootEventId", thread.root_event_id);
  write_member(writer, "sender", thread.sender);
  write_member(writer, "body", thread.body);
  write_member(writer, "html", thread.html);
  write_member(writer, "timestamp", thread.timestamp);
  write_member(writer, "replies", thread.replies);
  write_member(writer, "latestSender", thread.latest_sender);
  write_member(writer, "latestBody", thread.latest_body);
  write_member(writer, "latestTimestamp", thread.latest_timestamp);
  write_member(writer, "participated", thread.participated);
  writer.end_object();
}

// A null next marks the last page; an empty threads list alone does not.
void write_json(JsonWriter& writer, const ThreadPage& page) {
  writer.begin_object();
  write_member(writer, "threads", page.threads);
  write_member(writer, "next", page.next);
  writer.end_object();
}

}  // namespace halvorsine::records
