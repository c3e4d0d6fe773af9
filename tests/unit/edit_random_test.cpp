// Random sequences of motions and editing commands on random text: after
// every step the text store must stay consistent (lines, point, marks,
// line numbers), whatever the command did.
#include "text_fixture.h"
#include "scoped.h"

#include "edit/editcmds.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "edit/xform.h"
#include "main/stubs.h"

#include <random>

namespace mox {
namespace {

TEST_F(TextTest, RandomCommandsKeepTheStoreConsistent) {
    // The fixed seed makes every run replay the same texts and commands, so the round, step and op
    // printed on a failure name a case that can be run again.
    std::mt19937 rng(12345);
    // The spaces, tab, dot and paired newlines give the random texts whitespace runs, sentence
    // ends and blank lines; sizeof alphabet - 1 leaves out the closing NUL, so 11 characters are
    // drawn from.
    const char alphabet[] = "ab  \t.\n\nxyz";
    Scoped<int> wrap(WRAP);
    for (int round = 0; round < 60; round++) {
        std::string text;
        // n runs from 0 to 119, so some rounds start on an empty buffer.
        int n = static_cast<int>(rng() % 120);
        for (int i = 0; i < n; i++) text += alphabet[rng() % (sizeof alphabet - 1)];
        set_buffer_text(text.c_str());
        // The wrap column runs from 6 to 25.
        WRAP = 6 + static_cast<int>(rng() % 20);
        CBuf->modes = static_cast<int>(rng() % 2);
        for (int step = 0; step < 80; step++) {
            // op covers 0 to 21, one value for each case; k runs from -1 to 5, so commands get
            // negative, zero and positive counts, and columns from -3 to 15 for case 4 or -4 to 20
            // for case 18.
            int op = static_cast<int>(rng() % 22);
            int k = static_cast<int>(rng() % 7) - 1;
            switch (op) {
            case 0: right(k); break;
            case 1: left(k); break;
            case 2: up(k); break;
            case 3: down(k); break;
            case 4: goto_column_best_try(k * 3); break;
            case 5: skip_chars("^ \t"); break;
            case 6: bskip_chars("a-z \n"); break;
            case 7: newline(); break;
            case 8: kill_line(); break;
            case 9: delete_char_cmd(); break;
            case 10: backward_delete_char_untabify(); break;
            case 11: trim_whitespace(); break;
            case 12: indent_line(); break;
            case 13: format_paragraph(); break;
            case 14: backward_paragraph(); break;
            case 15: forward_paragraph(); break;
            // The inserted character varies among letter, space, dot and tab.
            case 16: LAST_CHAR = "a .\t"[rng() % 4]; self_insert_cmd(); break;
            case 17: center_line(); break;
            case 18: goto_column(k * 4); break;
            case 19: next_line_cmd(); break;
            case 20: previous_char_cmd(); break;
            case 21:
                // The mark is pushed before down(k), so the region handed to xform_region spans up
                // to six lines either way.
                push_mark();
                down(k);
                xform_region("udcx"[rng() % 4]);
                break;
            }
            // Errors from commands that hit the buffer's ends are expected here and are cleared so
            // each step starts without one.
            clear_errors();
            ASSERT_EQ(check_invariants(), "") << "round " << round << " step " << step << " op " << op;
        }
        // pop_mark(0) is called until it returns zero, dropping the marks case 21 pushed before
        // the next round's text.
        while (pop_mark(0)) {}
    }
    // Rounds leave modes at 0 or 1; it is set back to 0 for later tests.
    CBuf->modes = 0;
}

} // namespace
} // namespace mox
