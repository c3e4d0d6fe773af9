// display/status.h -- the rows that carry information rather than text: each
// window's status line (built from a format with %-specifiers), the top
// status line, and the message line with the lifetime of messages and errors.
#pragma once
#include <ctime>
#include <string>

namespace mox {

// ---- state -----------------------------------------------------------------

extern char Status_Line_String[80]; // the global status format (script variable, read-only)
extern char Top_Status_Text[131];   // the top status line's text

// ---- operations --------------------------------------------------------------

void set_status_line(const char* format, int global); // at most 79 characters
std::string set_top_status_line(const char* text);     // at most 130; returns the previous text
void draw_status_line(int recompute_column);          // MWindow's status line
std::string status_line_text(int recompute_column);   // the text of MWindow's status line
void draw_top_status_line();                          // screen row 1
void draw_message(const char* text);                  // a message or error on the last row
void refresh_message_area();                          // keeps, clears or draws the message line
void set_message_line_in_use();                       // a message is drawn during this update
int message_line_showing();                           // the message line is not empty
void show_message_now();                              // MESSAGE_BUFFER drawn at once (flush)
time_t time_text_made();                              // when the time text was last made
std::string time_text();                              // the status line's time ("6:08pm", "[18:08]")
std::string format_time_text(int hour, int minute, int display_time); // 12-hour (> 0) or 24-hour form

} // namespace mox
