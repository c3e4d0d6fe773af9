// Editing commands, paragraphs, case conversion and abbreviations, as
// before/after dumps ("|" is the point, "^" the mark).
#include "text_fixture.h"
#include "scoped.h"

#include "abbrev/abbrev.h"
#include "edit/editcmds.h"
#include "edit/motion.h"
#include "edit/paragraph.h"
#include "edit/xform.h"
#include "main/stubs.h"
#include "platform/keyboard.h"
#include "text/region.h"
#include "text/utf8.h"

#include <functional>

namespace mox {
namespace {

struct Edit_Case {
    const char* before;
    std::function<int()> edit;
    const char* after;
    int result;
    const char* shows;
};

// Stores the character in LAST_CHAR before calling self_insert_cmd, because that command takes
// what to insert from there; the command's return value is passed back.
int type(int c) {
    LAST_CHAR = c;
    return self_insert_cmd();
}

// Each row starts from its before text. For the untabify row, the TAB is turned into blanks and
// one blank is deleted, leaving 7 before the x. The trim rows show that only a run of blanks the
// point is inside, or that ends at the point, is removed; with the point on "c" nothing changes.
// In overwrite mode "a" replaces "y", but at the end of a line it is inserted.
const Edit_Case edit_cases[] = {
    {"ab\n|cd\n", [] { return newline(); }, "ab\n\n|cd\n", 1, "newline at a line start"},
    {"ab|cd\n", [] { return newline(); }, "ab\n|cd\n", 1, "newline splits"},
    {"ab|\n", [] { return newline(); }, "ab\n|\n", 1, "newline at the end"},
    {"|ab\n", [] { return newline(); }, "\n|ab\n", 1, "newline on the first line"},
    {"ab|\ncd", [] { return delete_char_cmd(); }, "ab|cd", 1, "delete joins lines"},
    {"ab\n|\ncd", [] { return delete_char_cmd(); }, "ab\n|cd", 1, "delete on an empty line removes it"},
    {"ab|", [] { return delete_char_cmd(); }, "ab|", 0, "delete at the end of the buffer"},
    {"a|b", [] { return backward_delete_char(); }, "|b", 1, "backward delete"},
    {"ab\n|cd", [] { return backward_delete_char(); }, "ab|cd", 1, "backward delete joins"},
    {"|ab", [] { return backward_delete_char(); }, "|ab", 0, "backward delete at the start"},
    {"\t|x", [] { return backward_delete_char_untabify(); }, "       |x", 1, "a TAB becomes 7 blanks"},
    {"ab  |  \n", [] { return trim_whitespace(); }, "ab|\n", 1, "trim: point inside a run"},
    {"ab    |\n", [] { return trim_whitespace(); }, "ab|\n", 1, "trim: point on the newline after a run"},
    {"ab  |", [] { return trim_whitespace(); }, "ab|", 1, "trim: at the very end of the buffer"},
    {"ab  |cd\n", [] { return trim_whitespace(); }, "ab  |cd\n", 1, "trim: point on another character"},
    {"  |  x\n", [] { return trim_whitespace(); }, "|x\n", 1, "trim: leading run"},
    {"a|b  \n", [] { return eol_cmd(); }, "ab|\n", 1, "eol_cmd trims"},
    {"ab\n  cd\n|ef\n", [] { return indent_line(); }, "ab\n  cd\n  |ef\n", 1, "indent like the line above"},
    {"ab\n  cd\n    e|f\n", [] { return indent_line(); }, "ab\n  cd\n  e|f\n", 1, "outdent keeps the point"},
    {"|ab\n", [] { return indent_line(); }, "|ab\n", 0, "indent on the first line"},
    {"x|\n", [] { return type('a'); }, "xa|\n", 1, "typing"},
    {"x|y\n", [] { CBuf->flags |= OVERWRITE_MODE; return type('a'); }, "xa|\n", 1, "overwrite"},
    {"x|\n", [] { CBuf->flags |= OVERWRITE_MODE; return type('a'); }, "xa|\n", 1, "overwrite at the end inserts"},
    {"x|\n", [] { return type('\n'); }, "x\n|\n", 1, "typing a newline breaks the line"},
};

// The overwrite flag is cleared before each row because the overwrite rows set it on the shared
// buffer. clear_errors keeps an error from a refusing row, such as a delete at the end of the
// buffer, from showing in the next one. check_invariants must return an empty string after every
// edit.
TEST_F(TextTest, EditingCommands) {
    for (const Edit_Case& c : edit_cases) {
        SCOPED_TRACE(c.shows);
        set_buffer_text(c.before);
        CBuf->flags &= ~OVERWRITE_MODE;
        int r = c.edit();
        EXPECT_EQ(dump_buffer(), c.after);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(check_invariants(), "");
        clear_errors();
    }
    // Leaves the buffer without overwrite mode, whichever row ran last.
    CBuf->flags &= ~OVERWRITE_MODE;
}

// At a line start, newline puts the new empty line before the current one rather than splitting
// it. So CLine stays the same object, LineNum goes from 2 to 3, the mark stays on "cd", and the
// new line shares Shared_Newline as its data.
TEST_F(TextTest, NewlineAtLineStartKeepsTheLineObject) {
    set_buffer_text("ab\n|cd\n");
    Line* l = CLine;
    push_mark(); // a mark on the text "cd" stays on it
    newline();
    EXPECT_EQ(CLine, l);
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(dump_buffer(), "ab\n\n^|cd\n");
    EXPECT_EQ(CLine->prev->data, Shared_Newline);
}

TEST_F(TextTest, ReadOnlyCommandsRefuse) {
    set_buffer_text("a|b\n");
    CBuf->flags |= READ_ONLY;
    LAST_CHAR = 'x';
    // The commands are held as std::function so that each one can be called and checked in the
    // same way.
    const std::function<int()> cmds[] = {self_insert_cmd, newline, delete_char_cmd, backward_delete_char,
                                         kill_line, trim_whitespace};
    for (auto& cmd : cmds) {
        // Every refusing command returns 1, not 0, and sets the read-only message; the dump
        // afterwards shows the text untouched.
        EXPECT_EQ(cmd(), 1);
        EXPECT_STREQ(Error_Message, "Buffer is read only!");
        clear_errors();
    }
    insert_intrinsic("zz");
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    EXPECT_EQ(dump_buffer(), "a|b\n");
    CBuf->flags &= ~READ_ONLY;
}

// kill_line adds to the paste buffer only when Last_Command_Function says the previous command was
// kill_line. Otherwise the paste buffer starts afresh, so after the third kill it begins with
// "three\n".
TEST_F(TextTest, KillLineAppendsOnlyWhenRepeated) {
    set_buffer_text("|one\ntwo\nthree\n");
    kill_line();
    EXPECT_EQ(dump_buffer(), "|two\nthree\n");
    Last_Command_Function = reinterpret_cast<const void*>(&kill_line);
    kill_line();
    EXPECT_EQ(dump_buffer(), "|three\n");
    ASSERT_TRUE(Paste_Buffer);
    select_buffer(Paste_Buffer);
    // A find result of 0 means the paste buffer begins with both killed lines, in the order they
    // were killed.
    EXPECT_EQ(dump_buffer().find("one\ntwo\n"), 0u);
    select_buffer(buf);
    Last_Command_Function = nullptr;
    kill_line();
    select_buffer(Paste_Buffer);
    std::string paste = dump_buffer();
    select_buffer(buf);
    EXPECT_EQ(paste.find("three\n"), 0u);
    // Killing the only remaining line leaves an empty buffer, and the invariants must still hold.
    EXPECT_EQ(dump_buffer(), "|");
    EXPECT_EQ(check_invariants(), "");
}

// From the middle of a line kill_line removes the text up to the newline. At a line end it removes
// only the newline, joining "b" and "x". With KILL_LINE_FEATURE set to 0, a kill at a line start
// also keeps the newline.
TEST_F(TextTest, KillLineFromTheMiddleAndTheEnd) {
    set_buffer_text("a\nb|cd\nx\n");
    kill_line();
    EXPECT_EQ(dump_buffer(), "a\nb|\nx\n");
    kill_line(); // at the end of a line: only the newline
    EXPECT_EQ(dump_buffer(), "a\nb|x\n");
    set_buffer_text("a\n|cd\nx\n");
    {
        Scoped<int> no_whole_lines(KILL_LINE_FEATURE, 0);
        kill_line();
        EXPECT_EQ(dump_buffer(), "a\n|\nx\n");
    }
    // A last line without a newline: the first kill removes "a" and returns 1; the second finds
    // nothing and returns 0 with "End Of Buffer.".
    set_buffer_text("|a");
    EXPECT_EQ(kill_line(), 1);
    EXPECT_EQ(dump_buffer(), "|");
    EXPECT_EQ(kill_line(), 0);
    EXPECT_STREQ(Error_Message, "End Of Buffer.");
}

// The report gives the character and its code in decimal, hex and octal, then the 1-based point
// and the character count. At the end of the buffer it shows code 0 and a point one past the count
// (11 of 10). The newline counts as a character, so "c" is 4 of 4.
TEST_F(TextTest, CountChars) {
    set_buffer_text("|ABCDEFGHIJ");
    EXPECT_EQ(count_chars(), "'A'=65/0x41/0101, point 1 of 10");
    eob();
    EXPECT_EQ(count_chars(), "^@'=0/0x0/0, point 11 of 10");
    set_buffer_text("ab\n|c");
    EXPECT_EQ(count_chars(), "'c'=99/0x63/0143, point 4 of 4");
    EXPECT_EQ(what_char(), 'c');
}

TEST_F(TextTest, SaveBuffersAsksEachModifiedBuffer) {
    // These are static so that the capture-less lambdas installed in Save_Ops can reach them.
    static int answers[4];
    static int asked, written, nanswer;
    Scoped<Save_Buffers_Ops> ops(Save_Ops);
    Save_Ops.read_answer = [] { return answers[nanswer++]; };
    Save_Ops.ask_again = [](const char*) { asked++; return 1; };
    Save_Ops.write_buffer = [] { written++; return 1; };
    set_buffer_text("x|");
    strcpy(CBuf->file, "f.txt");
    CBuf->flags |= BUFFER_MODIFIED;
    // "n" skips the buffer without writing it. Any other answer, such as "q", goes to ask_again
    // and then write_buffer. A successful write clears BUFFER_MODIFIED and sets AUTOSAVE_FILE.
    answers[0] = 'n';
    asked = written = nanswer = 0;
    EXPECT_EQ(save_buffers(), 1);
    EXPECT_EQ(written, 0);
    answers[0] = 'q'; // anything else: the yes/no question
    nanswer = 0;
    EXPECT_EQ(save_buffers(), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    EXPECT_TRUE(CBuf->flags & AUTOSAVE_FILE);
    // Modifies the buffer again so that save_buffers has something to save. With a write that
    // returns -1, save_buffers passes the -1 back.
    ins('y');
    Save_Ops.write_buffer = [] { return -1; };
    answers[0] = 'Y';
    nanswer = 0;
    EXPECT_EQ(save_buffers(), -1);
    CBuf->file[0] = 0;
}

// ---- paragraphs ----------------------------------------------------------------

TEST_F(TextTest, FillingAParagraph) {
    // With the margin at 20, blanks between words collapse to one; "four" moves down because two
    // blanks are kept after "three." and the line would no longer fit.
    Scoped<int> wrap(WRAP, 20);
    set_buffer_text("\n|one two  three.  four\nfive six seven eight nine\n\nnext\n");
    EXPECT_EQ(format_paragraph(), 1);
    EXPECT_EQ(dump_buffer(), "\n|one two three.\nfour five six\nseven eight nine\n\nnext\n");
    EXPECT_EQ(check_invariants(), "");
    WRAP = 30; // two blanks after a full stop survive, elsewhere they become one
    set_buffer_text("|one two  three.  four\nfive\n");
    format_paragraph();
    EXPECT_EQ(dump_buffer(), "|one two three.  four five\n");
    EXPECT_EQ(check_invariants(), "");
    // With the point on an empty line there is no paragraph: format_paragraph returns 0 and the
    // text stays as it was.
    set_buffer_text("\n|\nx\n");
    EXPECT_EQ(format_paragraph(), 0);
    EXPECT_EQ(dump_buffer(), "\n|\nx\n");
    // A single word longer than the margin stays.
    set_buffer_text("|abcdefghijklmnopqrstuvwxyz\n");
    format_paragraph();
    EXPECT_EQ(dump_buffer(), "|abcdefghijklmnopqrstuvwxyz\n");
}

TEST_F(TextTest, FillingKeepsTheIndentation) {
    Scoped<int> wrap(WRAP, 20);
    // Continuation lines get the same two-blank indentation as the first line.
    set_buffer_text("|  aaa bbb ccc ddd eee fff\n");
    format_paragraph();
    EXPECT_EQ(dump_buffer(), "|  aaa bbb ccc ddd\n  eee fff\n");
    set_buffer_text("|      aaa bbb ccc ddd eee fff\n");
    EXPECT_EQ(narrow_paragraph(), 1);
    // The margin moves in by the indentation: 8 columns of text are left.
    EXPECT_EQ(dump_buffer(), "|      aaa\n      bbb\n      ccc\n      ddd\n      eee\n      fff\n");
    set_buffer_text("|           aaa\n");
    // With this deeper indentation narrow_paragraph returns 0.
    EXPECT_EQ(narrow_paragraph(), 0);
}

// Moving backward over a paragraph trims trailing blanks from the lines it passes and stops on the
// separating empty line. The "a  " line before that line is not trimmed. forward_paragraph then
// ends at the end of the buffer.
TEST_F(TextTest, ParagraphMotionTrimsWhenWritable) {
    set_buffer_text("a  \n\nb  \nc  \n|d\n");
    EXPECT_EQ(backward_paragraph(), 1);
    EXPECT_EQ(dump_buffer(), "a  \n|\nb\nc\nd\n");
    forward_paragraph();
    EXPECT_EQ(dump_buffer(), "a  \n\nb\nc\nd\n|");
    set_buffer_text("a  \n\nb  \n|c\n");
    // In a read-only buffer the motion still happens, but "b  " keeps its blanks.
    CBuf->flags |= READ_ONLY;
    backward_paragraph();
    EXPECT_EQ(dump_buffer(), "a  \n|\nb  \nc\n");
    CBuf->flags &= ~READ_ONLY;
    set_buffer_text("|a\n");
    // Already at the first paragraph of the buffer, backward_paragraph returns 0.
    EXPECT_EQ(backward_paragraph(), 0);
}

TEST_F(TextTest, WrapWhileTyping) {
    Scoped<int> wrap(WRAP, 10);
    set_buffer_text("aaaa bbbb cc|\n");
    // With modes set to 1, the typed blank takes the line past column 10, so it is broken at the
    // blank after "aaaa". The cursor stays after the new blank on the second line.
    CBuf->modes = 1;
    type(' ');
    EXPECT_EQ(dump_buffer(), "aaaa\nbbbb cc |\n");
    CBuf->modes = 0;
}

TEST_F(TextTest, CentreAndSmartQuotes) {
    Scoped<int> wrap(WRAP, 20);
    set_buffer_text("  ab|cd  \n");
    // The text "abcd" is centred within WRAP 20, and its old leading and trailing blanks are
    // dropped.
    center_line();
    EXPECT_EQ(dump_buffer(), "       ab|cd\n");
    WRAP = 78;
    set_buffer_text("(|\n");
    // With modes set to 1, a double quote after "(" becomes two backquotes. A single quote after a
    // letter stays as it is, and LAST_CHAR is left unchanged. With modes set to 0, a plain double
    // quote is inserted.
    CBuf->modes = 1;
    LAST_CHAR = '"';
    text_smart_quote();
    EXPECT_EQ(dump_buffer(), "(``|\n");
    LAST_CHAR = '\'';
    set_buffer_text("x|\n");
    text_smart_quote();
    EXPECT_EQ(dump_buffer(), "x'|\n");
    EXPECT_EQ(LAST_CHAR, '\'');
    CBuf->modes = 0;
    LAST_CHAR = '"';
    set_buffer_text("(|\n");
    text_smart_quote();
    EXPECT_EQ(dump_buffer(), "(\"|\n");
}

// ---- case conversion and translation ---------------------------------------

TEST_F(TextTest, XformRegion) {
    // The region runs from the mark to the point, so the "c" after the point is never changed. "u"
    // is upper case, "d" lower, "c" capitalises each word, and "t" swaps the case of each letter
    // ("hELLOwORLD" becomes "HelloWorld").
    const struct { int type; const char* after; } cases[] = {
        {'u', "HELLO WORLD\nAB|c"}, {'d', "hello world\nab|c"},
        {'c', "Hello world\nAb|c"}, {'t', "HelloWorld|"},
    };
    for (auto& c : cases) {
        set_buffer_text("^hELLO wORLD\nab|c");
        if (c.type == 't') set_buffer_text("^hELLOwORLD|");
        xform_region(c.type);
        EXPECT_EQ(dump_buffer(), c.after) << char(c.type);
        EXPECT_EQ(check_invariants(), "");
    }
    set_buffer_text("abc|");
    // Without a mark there is no region: the call returns 0 with "Set mark first.".
    EXPECT_EQ(xform_region('u'), 0);
    EXPECT_STREQ(Error_Message, "Set mark first.");
}

// The region is mapped byte by byte through Translate_Table, but newlines stay even though their
// entry was set to "x". Afterwards the newline entry reads back as a newline again.
TEST_F(TextTest, TranslateRegionLeavesNewlines) {
    Translate_Table['a'] = 'b';
    Translate_Table['\n'] = 'x';
    set_buffer_text("^aa\na|a");
    translate_region();
    EXPECT_EQ(dump_buffer(), "bb\nb|a");
    EXPECT_EQ(Translate_Table['\n'], '\n');
    // Puts the "a" entry back so that the table maps every byte to itself again for later tests.
    Translate_Table['a'] = 'a';
}

// With word characters "a-z", in "abc, def" the word ends at 3 and ", " ends at 5. The same
// positions are found going backward from the end of "def".
TEST_F(TextTest, WordSkips) {
    define_word("a-z");
    set_buffer_text("|abc, def\nghi");
    skip_word_chars();
    EXPECT_EQ(Point, 3);
    skip_non_word_chars();
    EXPECT_EQ(Point, 5);
    eol();
    skip_non_word_chars(); // the complement never holds the newline
    EXPECT_EQ(dump_buffer(), "abc, def|\nghi");
    bskip_word_chars();
    EXPECT_EQ(Point, 5);
    bskip_non_word_chars();
    EXPECT_EQ(Point, 3);
    // Puts back the default word characters that define_word replaced.
    set_word_characters();
}

// ---- abbreviations -----------------------------------------------------------

struct AbbrevTest : TextTest {
    void SetUp() override {
        TextTest::SetUp();
        set_word_characters(); // as start-up does
    }
    // Deletes every table the test made, frees the registry slots and clears the global table
    // pointer, so each test starts with no tables.
    void TearDown() override {
        for (const std::string& n : list_abbrev_tables()) delete_abbrev_table(n.c_str());
        for (auto*& t : Abbrev_Tables) {
            free(t);
            t = nullptr;
        }
        Global_Abbrev_Table = nullptr;
        TextTest::TearDown();
    }
};

TEST_F(AbbrevTest, ExpandsOnANonWordCharacter) {
    create_abbrev_table("Global", "");
    define_abbrev("Global", "teh", "the");
    define_abbrev("Global", "abcdefghijklmnopqrstuvw", "23");
    define_abbrev("Global", "abcdefghijklmnopqrstuvwx", "24");
    CBuf->flags |= ABBREV_MODE;
    // Words of 23 characters are looked up and expanded, but a word of 24 is not, even though it
    // is defined. Only a word that ends at the point expands: the "teh" on the line above stays.
    const struct { const char* before; int typed; const char* after; const char* shows; } rows[] = {
        {"x teh|\n", 's', "x tehs|\n", "a word character does not expand"},
        {"x teh|\n", ' ', "x the |\n", "a non-word character expands the word before it"},
        {"abcdefghijklmnopqrstuvw|\n", '.', "23.|\n", "a word of 23 characters expands"},
        {"abcdefghijklmnopqrstuvwx|\n", '.', "abcdefghijklmnopqrstuvwx.|\n", "a word of 24 is never looked up"},
        {"teh\n|\n", ' ', "teh\n |\n", "only a word that ends at the point"},
    };
    for (const auto& r : rows) {
        set_buffer_text(r.before);
        type(r.typed);
        EXPECT_EQ(dump_buffer(), r.after) << r.shows;
    }
    CBuf->flags &= ~ABBREV_MODE;
}

TEST_F(AbbrevTest, DefinitionLimits) {
    create_abbrev_table("t", "a-z");
    std::string a(20, 'a'), e(26, 'e');
    define_abbrev("t", a.c_str(), e.c_str()); // 46 bytes with the NUL: fits
    EXPECT_EQ(Error_Code, 0);
    e += 'e';
    define_abbrev("t", "b", e.c_str() + 1); // 1 + 26 + 1 < 48: fits
    // 20 name bytes plus 27 expansion bytes plus two NULs make 49, one more than the 48 that fit.
    define_abbrev("t", a.c_str(), e.c_str());
    EXPECT_STREQ(Error_Message, "Expansion is too long.");
    clear_errors();
    EXPECT_EQ(Abbrev_Tables[0]->count, 2);
    define_abbrev("t", "b", "x"); // a redefinition takes the same slot and counts
    EXPECT_EQ(Abbrev_Tables[0]->count, 3);
    // The definition is held as the name, a NUL, then the expansion, so for the one-letter name
    // "b" the expansion starts 2 bytes into the slot.
    EXPECT_STREQ(Abbrev_Tables[0]->slots[1], "b");
    EXPECT_STREQ(Abbrev_Tables[0]->slots[1] + 2, "x");
    // count goes up with each redefinition but stops at 48.
    for (int i = 0; i < 60; i++) define_abbrev("t", "b", "y");
    EXPECT_EQ(Abbrev_Tables[0]->count, 48);
    define_abbrev("nope", "a", "b");
    EXPECT_STREQ(Error_Message, "Table does not exist.");
}

TEST_F(AbbrevTest, WordCharacterListsReadBack) {
    // The list reads back in a canonical form: runs become "a-c", even "ab" reads back as "a-b", a
    // trailing "-" moves to the front, and a backslash is doubled.
    const struct { const char* chars; const char* back; } cases[] = {
        {"a-c", "a-c"}, {"ac", "ac"}, {"-a", "-a"}, {"a-c-", "-a-c"}, {"\\", "\\\\"},
        {"\xf0-\xff", "\xf0-\xff"}, {"ab", "a-b"},
    };
    for (auto& c : cases) {
        create_abbrev_table("s", c.chars);
        use_abbrev_table("s");
        std::string name, chars;
        what_abbrev_table(&name, &chars);
        EXPECT_EQ(name, "s");
        EXPECT_EQ(chars, c.back) << c.chars;
    }
}

TEST_F(AbbrevTest, RegistryLimits) {
    // Ten tables fill the registry, so the eleventh is refused with the quota message.
    for (int i = 0; i < 10; i++) create_abbrev_table(("t" + std::to_string(i)).c_str(), "");
    create_abbrev_table("eleven", "");
    EXPECT_STREQ(Error_Message, "Abbrev Table Quota reached.");
    clear_errors();
    EXPECT_EQ(list_abbrev_tables().size(), 10u);
    use_abbrev_table("t0");
    delete_abbrev_table("t0");
    // Deleting the table the buffer uses sets the buffer's table index to -1.
    EXPECT_EQ(CBuf->abbrev_table, -1);
    EXPECT_EQ(list_abbrev_tables().size(), 0u);
    EXPECT_EQ(abbrev_table_p("t5"), 1);
    EXPECT_EQ(abbrev_table_p("t0"), 0);
    // Names are kept to their first 15 characters, so the cut name is found.
    create_abbrev_table("a-long-name-of-more-than-15", "");
    EXPECT_EQ(abbrev_table_p("a-long-name-of-"), 1);
}

TEST_F(AbbrevTest, DumpInsertsTheDefinitions) {
    create_abbrev_table("d", "a-z");
    define_abbrev("d", "x", "ex");
    define_abbrev("d", "y", "why");
    set_buffer_text("|");
    std::string chars;
    ASSERT_TRUE(dump_abbrev_table("d", &chars));
    // Each definition is inserted as name, TAB, expansion and newline, in the order defined; the
    // table's word characters are handed back through chars.
    EXPECT_EQ(dump_buffer(), "x\tex\ny\twhy\n|");
    EXPECT_EQ(chars, "a-z");
}

} // namespace
} // namespace mox

namespace mox {
namespace {

TEST_F(TextTest, QuotedInsertTakesThePrefixArgument) {
    set_buffer_text("x|\n");
    static int count = 65;
    // The prefix argument is taken as a character code: 65 inserts "A", and the argument is
    // cleared. A code of 10 inserts a line break.
    Prefix_Argument = &count; // ESC 6 5, then the quote command
    EXPECT_EQ(quoted_insert(), 1);
    EXPECT_EQ(Prefix_Argument, nullptr);
    EXPECT_EQ(dump_buffer(), "xA|\n");
    count = 10; // a newline code inserts a line break outside the minibuffer
    Prefix_Argument = &count;
    quoted_insert();
    EXPECT_EQ(dump_buffer(), "xA\n|\n");
}

// Under UTF-8 the quoted character is a whole multi-byte character; a byte
// that does not continue it is left for the next key.
TEST_F(TextTest, QuotedInsertTakesAWholeUtf8Character) {
    int saved = UTF8_MODE;
    UTF8_MODE = 1;
    set_buffer_text("x|\n");
    // push_back_keys queues bytes as if typed. The three bytes of the euro sign are inserted as
    // one character, and "y" is still queued. "\xc3" followed by "z" is not a complete character,
    // so "\xc3" is inserted alone and "z" waits. With UTF8_MODE off, only one byte is taken and
    // 0xa9 stays queued.
    push_back_keys("\xe2\x82\xacy", 4);
    EXPECT_EQ(quoted_insert(), 1);
    EXPECT_EQ(dump_buffer(), "x\xe2\x82\xac|\n");
    EXPECT_EQ(getkey(), 'y');
    push_back_keys("\xc3z", 2); // cut short
    quoted_insert();
    EXPECT_EQ(dump_buffer(), "x\xe2\x82\xac\xc3|\n");
    EXPECT_EQ(getkey(), 'z');
    UTF8_MODE = 0; // bytes, one at a time
    push_back_keys("\xc3\xa9", 2);
    quoted_insert();
    EXPECT_EQ(dump_buffer(), "x\xe2\x82\xac\xc3\xc3|\n");
    EXPECT_EQ(getkey(), 0xa9);
    UTF8_MODE = saved;
}

// With no indentation hook, the new line gets the two-blank indentation of the line it came from.
TEST_F(TextTest, NewlineAndIndentWithoutHook) {
    set_buffer_text("  ab|\n");
    EXPECT_EQ(newline_and_indent(), 1);
    EXPECT_EQ(dump_buffer(), "  ab\n  |\n");
}

} // namespace
} // namespace mox
