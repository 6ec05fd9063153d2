#pragma once

#include <optional>
#include <string_view>

namespace halvorsine::client {

// The launch's time line, for measuring where a start spends its time. Off unless the
// environment variable HALVORSINE_STARTUP_TRACE is set; then each step writes one line to
// standard error: "halvorsine startup: +<ms since the process started> @<wall-clock ms> <step>".
// The wall-clock time lets a benchmark line the steps up with the page's own marks. Steps name
// what happened, never an account, a room or anything the user wrote.
bool startup_trace_enabled();
void startup_step(std::string_view step);

// A process's start time in clock ticks since boot, from the text of its /proc/<pid>/stat
// (field 22; the program's name in parentheses may hold spaces and parentheses); none when the
// text has no such field.
std::optional<unsigned long long> start_ticks_from_stat(std::string_view stat);

}  // namespace halvorsine::client
