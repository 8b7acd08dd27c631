#pragma once
// Standard output of the commands. Every write is checked and the first failure (a full disk,
// a device that takes nothing) is kept with the reason the failing write gave; main then
// flushes and closes the stream and turns any failure into exit status 1 with the reason on
// stderr, so that lost output is never reported as success.
#include <string>
#include <string_view>

namespace kovtool {

// Puts a checked stream in place of stdout, so that every write to it (out(), printf, any
// library's) keeps the reason of the first one that failed. Called once, before any output.
void watch_output();
// Writes `text` to standard output; false once any write has failed (nothing more is written).
bool out(std::string_view text);
// printf to standard output, checked as out().
bool outf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True while every write so far went through.
bool output_ok();
// What the command did all the same, said when its output is lost ("the records are in the
// catalogue"), so that the lost output is not taken for a lost job.
void set_done_note(std::string note);
// Flushes and closes standard output. When a write failed, prints
// "kovtool: standard output: REASON" (and the done note) on stderr and returns kBadInput;
// else `status`.
int finish_output(int status);

}  // namespace kovtool
