#pragma once
// Standard output of the commands. Every write is checked and the first failure (a full disk,
// a device that takes nothing) is kept with its reason; main then flushes and closes the stream
// and turns any failure into exit status 1 with the reason on stderr, so that lost output is
// never reported as success.
#include <string_view>

namespace kovtool {

// Writes `text` to standard output; false once any write has failed (nothing more is written).
bool out(std::string_view text);
// printf to standard output, checked as out().
bool outf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True while every write so far went through.
bool output_ok();
// Flushes and closes standard output. When a write failed, prints
// "kovtool: standard output: REASON" on stderr and returns kBadInput; else `status`.
int finish_output(int status);

}  // namespace kovtool
