// edit/paragraph.h -- paragraphs: moving over them, refilling, narrowing and
// centring text between the margins, typographic quotes, and wrap_line.
#pragma once

namespace mox {

int is_paragraph_separator_line(); // the current line separates paragraphs
int backward_paragraph();
int forward_paragraph();
// Breaks CLine at a blank before column WRAP - 1 when it reaches WRAP; with
// normalise, first squeezes its blanks. Leaves the point on the first of the
// two lines; 1 when the line was broken.
int wrap_line(int normalise);
int format_paragraph();
int narrow_paragraph();
int center_line();
int text_smart_quote();

} // namespace mox
