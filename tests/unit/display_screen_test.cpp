// The screen update against the in-memory console: how lines are rendered,
// the status and message lines, scrolling versus redrawing, syntax colouring
// as a colour picture, UTF-8 cells and the typing fast path.
#include "text_fixture.h"

#include "display/screen.h"
#include "display/status.h"
#include "display/syntax.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "main/stubs.h"
#include "platform/keyboard.h"
#include "platform/memory/memory_console.h"
#include "platform/memory/memory_keyboard.h"
#include "qwel/casetab.h"
#include "text/utf8.h"

#include <cstdlib>
#include <string>

namespace mox {
namespace {

constexpr int W = 30, H = 10; // window rows 2..8, status 9, message 10

// Each test gets fresh windows on an in-memory console and keyboard. Every display global a test
// may change is captured in saved, so TearDown can put it back for the next test.
struct ScreenTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        drop_windows();
        memory_console_init(W, H);
        memory_keyboard_init();
        TOP_WINDOW_ROW = 2;
        init_default_syntax_table();
        init_display(0);
        window_set_buffer(CBuf);
        // The " %b %p" status format (buffer name and position) is what StatusSpecifiers and
        // PositionAlongALongBuffer read back. TearDown restores the longer default format.
        set_status_line(" %b %p", 1);
        // The index of each setting here must match its index in TearDown, saved[0] for HIGHLIGHT
        // through saved[9] for TAB. A new setting has to be appended in both places.
        saved = {HIGHLIGHT, HORIZONTAL_PAN, WANT_EOB, LINENUMBERS, DISPLAY_TIME, DISPLAY_EIGHT_BIT,
                 SELECTIVE_DISPLAY, MOX_CSI, UTF8_MODE, TAB};
        // DISPLAY_TIME is zeroed for every test, after its old value has gone into saved[4].
        DISPLAY_TIME = 0;
    }
    // After restoring the globals, the console goes back to 80x25 and headless_console. Later
    // tests in the same binary then do not draw on this fixture's memory console.
    void TearDown() override {
        reset_display();
        drop_windows();
        HIGHLIGHT = saved[0]; HORIZONTAL_PAN = saved[1]; WANT_EOB = saved[2]; LINENUMBERS = saved[3];
        DISPLAY_TIME = saved[4]; DISPLAY_EIGHT_BIT = saved[5]; SELECTIVE_DISPLAY = saved[6];
        MOX_CSI = saved[7]; UTF8_MODE = saved[8]; TAB = saved[9];
        set_status_line(" ^Ke: quit, ^Kg: get file, ^K^W: write file | %b  (%m%n%o) %p", 1);
        memory_console_init(80, 25);
        console_ops = &headless_console;
        TextTest::TearDown();
    }
    // Screen rows counted from 1, trailing blanks dropped.
    static std::string row(int r) {
        // memory_row_text counts rows from 0, so screen row r is r - 1. Dropping the trailing
        // blanks lets show("one") be checked as "one" rather than as a 30-cell padded string.
        std::string s = memory_row_text(r - 1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // One hex digit per cell: its colour number.
    static std::string colours(int r, int n) {
        std::string s;
        // Only the low five bits of a colour are shown, one character each: 10 prints as 'a', 14
        // as 'e' and 15 as 'f'.
        for (int c = 0; c < n; c++) s += "0123456789abcdefghijklmnopqrstuv"[memory_cell(r - 1, c).color & 31];
        return s;
    }
    // A '|' in the picture marks the point, as dump_buffer's "ab|c\n" shows. Touching every window
    // makes the update rewrite all rows, not just the changed ones.
    static void show(const char* picture) {
        set_buffer_text(picture);
        touch_all_windows();
        update(nullptr, 1, 0);
    }
    std::vector<int> saved;
};

// ---- rendering ------------------------------------------------------------------

TEST_F(ScreenTest, BytesAndSettingsAsShown) {
    struct Case {
        const char* text;
        void (*setting)();
        const char* shown;
    };
    // An eight-bit byte shows as '~' plus the form of its low seven bits: 0xFF becomes 0x7F, "^?";
    // 0x80 becomes 0x00, "^@"; 0xE9 becomes 0x69, 'i'. The last case is 34 bytes long, so 29
    // digits fit and a '$' fills column 30.
    const Case cases[] = {
        {"\x07 \x7f \x9b \xe9", [] {}, "^G ^? ~^[ ~i"},                         // control and eight-bit forms
        {"\xff!\x80", [] {}, "~^?!~^@"},
        {"\xe9", [] { DISPLAY_EIGHT_BIT = 160; }, "\xc3\xa9"},                  // shown as itself
        {"abcd\tx", [] {}, "abcd    x"},                                         // TAB at column 5 fills 5..8
        {"\tx", [] { TAB = 0; }, "^Ix"},
        {"ab\rcd", [] { SELECTIVE_DISPLAY = -1; }, "ab..."},                     // the rest hidden
        {"a\x9b" "Xb", [] { MOX_CSI = 0x9b; }, "ab"},                            // CSI and its byte hidden
        {"0123456789012345678901234567890123", [] {}, "01234567890123456789012345678$"},
    };
    for (const Case& c : cases) {
        c.setting();
        show(c.text);
        EXPECT_EQ(row(2), c.shown) << c.text;
        // Each case's setting is undone before the next case, so one case's TAB,
        // SELECTIVE_DISPLAY, DISPLAY_EIGHT_BIT or MOX_CSI cannot leak into the next; -1 is
        // MOX_CSI's value when it is not used.
        TAB = 8; SELECTIVE_DISPLAY = 0; DISPLAY_EIGHT_BIT = 0; MOX_CSI = -1;
    }
    // The loop ends on the overlong line, so the last cell of row index 1 still holds its '$'.
    EXPECT_EQ(memory_cell(1, W - 1).color, COLOR_DOLLAR);
}

TEST_F(ScreenTest, WindowScrolledSidewaysMarksItsLeftEdge) {
    show("0123456789\nab\n|");
    // With column 5 the first cell shows '$' in place of column 5 (the '4'), and the cells after
    // it show columns 6 onward: "$56789".
    MWindow->column = 5;
    touch_window();
    update(nullptr, 1, 0);
    EXPECT_EQ(row(2), "$56789");
    // "ab" has nothing at column 5 or beyond, so only the '$' is drawn.
    EXPECT_EQ(row(3), "$"); // shorter than the scroll
    EXPECT_EQ(memory_cell(2, 0).color, COLOR_DOLLAR);
    // A window scrolled sideways starts its status line with '<'.
    EXPECT_EQ(status_line_text(0).substr(0, 1), "<");
}

TEST_F(ScreenTest, PanShiftsOnlyTheCurrentLine) {
    // With the point at column 41 the shift is 31. The '$' covers column 32, so "23456789"
    // (columns 33 to 40) follows it, and the cursor sits at 0-based cell 41 - 32 = 9, after the
    // '9'.
    HORIZONTAL_PAN = 20;
    show("0123456789012345678901234567890123456789\nshort\n");
    eol();
    update(nullptr, 1, 0);
    // Column 41 is past the window: the line is shifted by 41 - 1 - 29 + 20.
    EXPECT_EQ(row(2), "$23456789");
    EXPECT_EQ(row(3), "short");
    int r, c;
    memory_cursor(&r, &c);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(c, 9);
    // Back at column 1 the current line is no longer shifted, and it is cut at the right edge
    // instead.
    bol();
    update(nullptr, 1, 0);
    EXPECT_EQ(row(2), "01234567890123456789012345678$");
}

TEST_F(ScreenTest, LongLineShownAcrossItsGap) {
    // A long line edited near its start keeps a gap there.
    show("|");
    // The steps below leave "0123456789", then a gap of at least 16 bytes, then the 9000 dots, in
    // the line's array. The ASSERTs check that layout before the row is drawn.
    std::string tail(9000, '.');
    insert_text(tail.data(), static_cast<int>(tail.size()));
    bol();
    insert_string("0123456789");
    insert_string("################");
    Point -= 16;
    delete_in_line(16);
    ASSERT_GT(line_tail(CLine), 0);
    ASSERT_GT(CLine->cap - CLine->len, 15);
    touch_window();
    update(nullptr, 1, 0);
    // The row must read across the gap as if the text were contiguous: ten digits, then dots, with
    // '$' in cell 30.
    EXPECT_EQ(row(2), "0123456789...................$");
}

TEST_F(ScreenTest, EndOfBufferMarker) {
    // With WANT_EOB the row after the last line shows [EOB], and the row below it stays blank.
    WANT_EOB = 1;
    show("one\ntwo");
    EXPECT_EQ(row(3), "two");
    EXPECT_EQ(row(4), "[EOB]");
    EXPECT_EQ(row(5), "");
    // A trailing newline leaves an empty final line, which takes the marker on row 3.
    show("one\n"); // the final empty line carries the marker
    EXPECT_EQ(row(3), "[EOB]");
    // A read-only buffer gets no marker.
    CBuf->flags |= READ_ONLY;
    show("one\ntwo");
    EXPECT_EQ(row(4), "");
}

// ---- scrolling ----------------------------------------------------------------

TEST_F(ScreenTest, OneLinePastTheWindowScrollsOnce) {
    std::string text;
    for (int i = 1; i <= 40; i++) text += "line " + std::to_string(i) + "\n";
    show(text.c_str());
    EXPECT_EQ(row(2), "line 1");
    EXPECT_EQ(row(8), "line 7");
    goto_line(8);
    touch_window();
    // Resetting the counters isolates this update. Moving one line past the bottom is done with
    // one scroll, and only the new bottom row and the status line are written.
    Update_Stats = {0, 0};
    update(nullptr, 0, 0);
    EXPECT_EQ(Update_Stats.scrolls, 1);
    EXPECT_EQ(Update_Stats.rows_written, 2); // the new row and the status line
    EXPECT_EQ(row(2), "line 2");
    EXPECT_EQ(row(8), "line 8");

    goto_line(30); // far away: redrawn in full, centred
    touch_window();
    Update_Stats = {0, 0};
    update(nullptr, 0, 0);
    EXPECT_EQ(Update_Stats.scrolls, 0);
    EXPECT_EQ(row(2 + (7 - 1) / 2), "line 30");
    EXPECT_EQ(row(2), "line 27");
    int r, c;
    memory_cursor(&r, &c);
    EXPECT_EQ(r, 4);
}

TEST_F(ScreenTest, TypedAheadKeysLeaveTheUpdateForLater) {
    show("one\ntwo\n");
    set_buffer_text("changed|\n");
    touch_all_windows();
    // A pending key makes this update leave the screen as it was. read_key below shows that the
    // update did not consume the key.
    memory_keyboard_push("x", 1);
    update(nullptr, 0, 0);
    EXPECT_EQ(row(2), "one"); // not drawn yet
    EXPECT_EQ(read_key(), 'x'); // the key is still there
    update(nullptr, 0, 0);
    EXPECT_EQ(row(2), "changed");
}

// ---- status and message lines -------------------------------------------------

TEST_F(ScreenTest, StatusSpecifiers) {
    set_buffer_text("a\nb\nc");
    uniquely_name_buffer("st");
    struct Case {
        const char* format;
        int linenumbers;
        const char* text;
    };
    // Every result starts with the 8-character flag field "------L-".
    const Case cases[] = {
        // Lines end in a line feed only: "L".
        {" %b %p", 0, "------L- st All"},
        {"%p:%c", 0, "------L-All"},   // the column specifier takes the colon
        {"%p:%c", 2, "------L-2/3:2"},
        {"%f|%m|%n%o%a|%v|%%", 0, "------L-|||0.F97.13|%"},
        {"ab%xcd", 0, "------L-ab"},   // an unknown specifier ends the text
    };
    goto_line(2);
    Point = 1;
    touch_all_windows();
    update(nullptr, 1, 0);
    for (const Case& c : cases) {
        set_status_line(c.format, 1);
        LINENUMBERS = c.linenumbers;
        EXPECT_EQ(status_line_text(1), c.text) << c.format;
    }
    LINENUMBERS = 0;
    set_status_line(" %b %p", 1);
    // A modified buffer shows "**" after the first flag character; read-only then replaces it with
    // "%%".
    CBuf->flags |= BUFFER_MODIFIED;
    EXPECT_EQ(status_line_text(1).substr(0, 3), "-**");
    CBuf->flags |= READ_ONLY;
    EXPECT_EQ(status_line_text(1).substr(0, 3), "-%%");
    touch_all_windows();
    update(nullptr, 1, 0);
    // Drawn on row 9, the status text is padded to the full width with '-', and every cell takes
    // colour 2.
    EXPECT_EQ(row(9), "-%%---L- st All---------------");
    EXPECT_EQ(colours(9, W), std::string(W, '2'));
}

TEST_F(ScreenTest, PositionAlongALongBuffer) {
    std::string text;
    for (int i = 1; i <= 40; i++) text += "l\n";
    show(text.c_str());
    // Position text starts at offset 14 for this buffer: "Top" at the first line, a percentage in
    // the middle, "Bot" at the end.
    EXPECT_EQ(status_line_text(0).substr(14), "Top");
    goto_line(20);
    update(nullptr, 1, 0);
    EXPECT_EQ(status_line_text(0).substr(14), "48%");
    eob();
    update(nullptr, 1, 0);
    EXPECT_EQ(status_line_text(0).substr(14), "Bot");
}

TEST_F(ScreenTest, MessagesAndErrorsLiveOneUpdate) {
    show("text\n");
    // A message is shown in COLOR_MESSAGE without a bell, and the next update with nothing new
    // clears it.
    message("hello");
    update(nullptr, 0, 0);
    EXPECT_EQ(row(H), "hello");
    EXPECT_EQ(memory_cell(H - 1, 0).color, COLOR_MESSAGE);
    EXPECT_EQ(memory_bell_count() + memory_flash_count(), 0);
    update(nullptr, 0, 0);
    EXPECT_EQ(row(H), ""); // gone at the next update with nothing new

    // Keys pushed before error() are discarded by the update that shows the error. That update
    // also leaves Error_Code and Error_Message cleared.
    memory_keyboard_push("zz", 2);
    error("bad");
    update(nullptr, 0, 0);
    EXPECT_EQ(row(H), "bad");
    EXPECT_EQ(memory_cell(H - 1, 0).color, COLOR_ERROR);
    EXPECT_GT(memory_bell_count() + memory_flash_count(), 0);
    EXPECT_EQ(input_pending(0), 0); // typed-ahead keys thrown away
    EXPECT_EQ(Error_Code, 0);
    EXPECT_EQ(Error_Message[0], 0);
}

TEST_F(ScreenTest, TopStatusLine) {
    // set_top_status_line returns the previous text, which is then drawn on row 1 in colour 4.
    std::string old = set_top_status_line("MOX top");
    EXPECT_EQ(old, "If you see this, you have an installation problem.");
    show("x");
    EXPECT_EQ(row(1), "MOX top");
    EXPECT_EQ(colours(1, 3), "444");
}

// ---- colouring ------------------------------------------------------------------

TEST_F(ScreenTest, CFragmentAsAColourPicture) {
    qwel::init_case_tables();
    create_syntax_table("Ctest");
    // For '\\', '"' and '#' the type itself is pushed as an integer. For the other types string a
    // is pushed, then b when given. define_syntax_intrinsic takes these arguments from the stack.
    auto def = [](int type, const char* a, const char* b) {
        if (type == '\\' || type == '"' || type == '#') qwel::push_integer(type);
        else qwel::push_string(a);
        if (b) qwel::push_string(b);
        define_syntax_intrinsic(type, "Ctest");
    };
    def('%', "/*", "*/");
    def('"', nullptr, nullptr);
    def('\\', nullptr, nullptr);
    def('(', "([{", ")]}");
    def('w', "0-9a-zA-Z_", nullptr);
    def('0', "-0-9.", nullptr);
    def('+', "+-*/=<>", nullptr);
    def(',', ",;", nullptr);
    def('#', nullptr, nullptr);
    // "ifin" with length 2 defines "if" and "in". Keywords at level 0 colour as 'e' and level 1
    // ("char") as 'f'.
    define_keywords_n("Ctest", "ifin", 2, 0);
    define_keywords_n("Ctest", "int", 3, 0);
    define_keywords_n("Ctest", "char", 4, 1);
    ASSERT_EQ(Error_Code, 0);
    use_syntax_table("Ctest");
    show("int x = -5; /* c */\n"
         "char *s = \"a\\\"b\";\n"
         "  if (y - x) x=12;\n"
         "#include <a>\n"
         "  still */ x\n"
         "if_x IF\n");
    //                     int x = -5; /* c */
    EXPECT_EQ(colours(2, 19), "eee0005066908888888");
    //                     char *s = "a\"b";
    EXPECT_EQ(colours(3, 17), "ffff0500507777779");
    //                       if (y - x) x=12;
    EXPECT_EQ(colours(4, 18), "00ee09005009005669");
    // The preprocessor line takes colour 10 in every cell.
    EXPECT_EQ(colours(5, 12), "aaaaaaaaaaaa");
    //                       still */ x
    EXPECT_EQ(colours(6, 12), "008888888800");
    // "if_x" is one word, so its "if" is no keyword, and "IF" differs in case.
    EXPECT_EQ(colours(7, 7), "0000000"); // no keyword inside a word; case counts
    // Ignoring case turns "IF" into a keyword on the next full update.
    set_syntax_flags("Ctest", SYN_IGNORE_CASE);
    touch_all_windows();
    update(nullptr, 1, 0);
    EXPECT_EQ(colours(7, 7), "00000ee");
    // With highlighting off, "int x = -5;" is plain again. In the expected colours above, '-' is
    // part of the number 6 in "-5" but an operator 5 in "y - x".
    WANT_SYNTAX_HIGHLIGHT = 0;
    touch_all_windows();
    update(nullptr, 1, 0);
    EXPECT_EQ(colours(2, 19), std::string(19, '0'));
    WANT_SYNTAX_HIGHLIGHT = 1;
}

TEST_F(ScreenTest, ColumnColoursAndTheRegion) {
    // Colour 5 from column 3 onward covers "cdef". The per-column array reaches at least to the
    // last window column, W - 1.
    set_column_colors(5, 3, 400);
    show("abcdef\n");
    EXPECT_EQ(colours(2, 6), "005555");
    // The column colours are switched off by hand so the region check that follows sees only the
    // region colour.
    EXPECT_EQ(CBuf->column_colors[W - 1], 5);
    free(CBuf->column_colors);
    CBuf->column_colors = nullptr;
    CBuf->column_colors_on = 0;

    show("abcdef\nxyz\n");
    Point = 2;
    push_mark();
    CBuf->marks->flags |= MARK_VISIBLE;
    CBuf->visible_marks = 1;
    goto_line(2);
    Point = 1;
    update(nullptr, 0, 0);
    EXPECT_EQ(colours(2, 7), "0033330");
    EXPECT_EQ(colours(3, 3), "300");
}

// ---- UTF-8 ------------------------------------------------------------------------

TEST_F(ScreenTest, Utf8CellsAndColumns) {
    UTF8_MODE = 1;
    // The lone 0xC3 is not well-formed and the 0xFF never starts a sequence, so both fall back to
    // the eight-bit forms "~C" and "~^?".
    show("a\xe4\xb8\xad" "b e\xcc\x81 \xc3 \xff|");
    EXPECT_EQ(memory_cell(1, 1).ch, 0x4e2du);
    // The wide character fills two cells, and the second holds code point 0. The combining mark
    // rides in cell 5 with its 'e' as comb.
    EXPECT_EQ(memory_cell(1, 2).ch, 0u); // the right half of the wide character
    EXPECT_EQ(memory_cell(1, 3).ch, static_cast<uint32_t>('b'));
    EXPECT_EQ(memory_cell(1, 5).ch, static_cast<uint32_t>('e'));
    EXPECT_EQ(memory_cell(1, 5).comb, 0x301u);
    EXPECT_EQ(row(2), "a\xe4\xb8\xad" "b e\xcc\x81 ~C ~^?");
    // Columns count screen columns: a, two for the wide one, b, blank, e + mark, blank, ~C, blank, ~^?
    EXPECT_EQ(what_column(), 14);
    // Byte 4 follows 'a' and the three bytes of U+4E2D, and those take columns 1 to 3, so it is
    // column 4.
    Point = 4; // just after the wide character
    EXPECT_EQ(what_column(), 4);
    // Column 3 is the right half of the wide character, so the point lands on that character's
    // first byte, 1.
    point_to_column(3); // inside the wide character: the character itself
    EXPECT_EQ(Point, 1);
    // With UTF-8 off, the same two bytes of é are two eight-bit characters, "~C" and "~)".
    UTF8_MODE = 0;
    show("\xc3\xa9");
    EXPECT_EQ(row(2), "~C~)");
}

// ---- the typing fast path ---------------------------------------------------------

TEST_F(ScreenTest, TypingPatchesTheRowDirectly) {
    show("ac\n");
    CBuf->flags |= BUFFER_MODIFIED;
    Point = 1;
    update(nullptr, 1, 0);
    // Cell and flush counts are taken after a full update. The growth from here on measures only
    // what typing writes.
    long before = memory_cells_written();
    int flushes = memory_flush_count();
    // Inserting 'b' patches row 2 directly, writing at most two cells, and self_insert_cmd returns
    // 0. Deleting the 'x' and the 'c' likewise returns 0 and flushes.
    LAST_CHAR = 'b';
    EXPECT_EQ(self_insert_cmd(), 0); // no redraw asked
    EXPECT_EQ(row(2), "abc");
    EXPECT_LE(memory_cells_written() - before, 2);
    EXPECT_EQ(dump_buffer(), "ab|c\n");
    LAST_CHAR = 'x';
    self_insert_cmd();
    EXPECT_EQ(backward_delete_char(), 0);
    EXPECT_EQ(delete_char_cmd(), 0);
    EXPECT_EQ(row(2), "ab");
    EXPECT_GT(memory_flush_count(), flushes);
    // The record kept in step: a forced redraw writes nothing new.
    touch_window();
    Update_Stats = {0, 0};
    update(nullptr, 1, 0);
    EXPECT_EQ(row(2), "ab");
    EXPECT_LE(Update_Stats.rows_written, 1); // the status line only
}

} // namespace
} // namespace mox
