// Long lines keep a gap at their last edit: random edits checked against a
// string model (with marks and undo), writing a gapped line to a file, and
// searches whose text runs across the gap.
#include "text_fixture.h"

#include "edit/search.h"
#include "file/file_write.h"
#include "text/recovery.h"
#include "text/undo.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace mox {
namespace {

std::string buffer_text() {
    std::string s;
    for (Line* l = CBuf->first_line; l; l = l->next)
        s.append(reinterpret_cast<const char*>(line_text(l)), static_cast<size_t>(l->len));
    return s;
}

size_t offset_of(const Line* line, int point) {
    size_t off = 0;
    for (const Line* l = CBuf->first_line; l != line; l = l->next) off += static_cast<size_t>(l->len);
    return off + static_cast<size_t>(point);
}

void goto_offset(size_t off) {
    text_bob();
    while (CLine->next && off >= static_cast<size_t>(CLine->len)) {
        off -= static_cast<size_t>(CLine->len);
        CLine = CLine->next;
        LineNum++;
    }
    Point = static_cast<int>(off);
}

int gap_of(const Line* l) { return l->len - line_tail(l); }

// The buffer holds text, and the line holding offset g has a gap of some
// hundred bytes there, filled with '#': the text goes in as two insertions,
// the second at the front, and a run of '#' typed after it is deleted again.
void set_gapped_text(const std::string& text, size_t g) {
    set_buffer_text("|");
    insert_text(text.data() + g, static_cast<int>(text.size() - g));
    text_bob();
    insert_text(text.data(), static_cast<int>(g));
    std::string fill(300, '#');
    insert_text(fill.data(), static_cast<int>(fill.size()));
    Point -= static_cast<int>(fill.size());
    delete_in_line(static_cast<int>(fill.size()));
}

std::string random_text(std::mt19937& rng, size_t n, int newline_every) {
    std::string s;
    for (size_t i = 0; i < n; i++)
        s += newline_every && rng() % static_cast<unsigned>(newline_every) == 0 ? '\n' : static_cast<char>('a' + rng() % 26);
    return s;
}

// ---- edits against a model --------------------------------------------------

TEST_F(TextTest, GapEditsAgreeWithAStringModel) {
    std::mt19937 rng(77);
    std::string model = random_text(rng, 6000, 0) + "\n" + random_text(rng, 300, 0);
    set_buffer_text(model.c_str());
    std::vector<size_t> spots;
    int grew = 0, shrank = 0, gapped_moves = 0;
    for (int step = 0; step < 2500; step++) {
        size_t at = static_cast<size_t>(rng() % (model.size() + 1));
        goto_offset(at);
        at = offset_of(CLine, Point);
        Line* line = CLine;
        bool was_gapped = line->cap >= GAP_MIN;
        int op = static_cast<int>(rng() % 10);
        if (op == 0 && spots.size() < 10) {
            push_spot();
            spots.push_back(at);
            continue;
        }
        if (op == 1 && !spots.empty()) {
            pop_spot();
            ASSERT_EQ(offset_of(CLine, Point), spots.back()) << "step " << step;
            spots.pop_back();
            continue;
        }
        size_t point_after = at;
        if (op <= 5) {
            // Mostly short pieces; now and then one that carries a line over
            // the gap threshold, or a line break.
            size_t n = op == 5 ? 1000 + rng() % 4000 : 1 + rng() % 6;
            std::string text = random_text(rng, n, op == 4 ? 3 : 0);
            insert_text(text.data(), static_cast<int>(text.size()));
            model.insert(at, text);
            point_after = at + text.size();
            for (size_t& s : spots) if (s > at) s += text.size();
        } else {
            int n = op == 9 ? 500 + static_cast<int>(rng() % 6000) : 1 + static_cast<int>(rng() % 8);
            delete_chars(n);
            size_t k = std::min(static_cast<size_t>(n), model.size() - at);
            model.erase(at, k);
            for (size_t& s : spots) {
                if (s > at + k) s -= k;
                else if (s > at) s = at;
            }
            clear_errors(); // "End of Buffer." at the end
        }
        if (line == CLine && was_gapped != (CLine->cap >= GAP_MIN)) {
            if (was_gapped) shrank++;
            else grew++;
        }
        if (CLine->cap >= GAP_MIN && line_tail(CLine) > 0) gapped_moves++;
        ASSERT_EQ(check_invariants(), "") << "step " << step;
        ASSERT_EQ(offset_of(CLine, Point), point_after) << "step " << step;
        size_t i = spots.size();
        for (Mark* m = CBuf->spots; m; m = m->next) {
            ASSERT_GT(i, 0u);
            ASSERT_EQ(offset_of(m->line, m->point), spots[--i]) << "step " << step;
        }
        if (step % 25 == 0) {
            ASSERT_EQ(buffer_text(), model) << "step " << step;
        }
    }
    EXPECT_EQ(buffer_text(), model);
    // The run went over the threshold both ways and left gaps mid-line.
    EXPECT_GT(grew, 0);
    EXPECT_GT(shrank, 0);
    EXPECT_GT(gapped_moves, 100);
}

TEST_F(TextTest, GapEditsUndoBackToTheStart) {
    std::mt19937 rng(5);
    std::string start = random_text(rng, 30000, 0) + "\n" + random_text(rng, 20, 0) + "\n" + random_text(rng, 9000, 0);
    set_buffer_text(start.c_str());
    CBuf->flags |= UNDO_ENABLED;
    mark_buffer_modified(0);
    for (int step = 0; step < 500; step++) {
        goto_offset(static_cast<size_t>(rng() % (buffer_text().size() + 1)));
        int op = static_cast<int>(rng() % 5);
        if (op <= 1) insert_string(random_text(rng, 1 + rng() % 5, 0).c_str());
        else if (op == 2) insert_string(random_text(rng, 40 + rng() % 5000, 0).c_str());
        else if (op == 3 && step % 7 == 0) insert_string("\n");
        else delete_chars(1 + static_cast<int>(rng() % 8));
        clear_errors();
        mark_undo_boundary(CBuf);
    }
    ASSERT_NE(buffer_text(), start);
    int undos = 0;
    while (undo() && !Error_Code) {
        ASSERT_EQ(check_invariants(), "");
        ASSERT_LT(++undos, 5000);
    }
    EXPECT_STREQ(Error_Message, "No more undo information.");
    EXPECT_EQ(buffer_text(), start);
    EXPECT_EQ(CBuf->flags & BUFFER_MODIFIED, 0);
}

TEST_F(TextTest, FailedGrowthOfALongLine) {
    // Into the gapped layout: the one allocation fails, nothing changes.
    std::string text(4090, 'a');
    set_buffer_text(text.c_str());
    Point = 2000;
    text_alloc_fail_at(1);
    EXPECT_THROW(insert_char_n('x', 100), RecoveryJump);
    text_alloc_fail_at(0);
    EXPECT_STREQ(Error_Message, "remake_line: realloc error!, size = 4192");
    EXPECT_EQ(buffer_text(), text);
    clear_errors();
    // A gapped line that cannot have its quarter more of room takes just
    // what it needs, its gap and tail kept.
    std::string long_text = std::string(5000, 'b') + std::string(5000, 'c');
    set_gapped_text(long_text, 5000);
    int room = CLine->cap - CLine->len;
    std::string more(static_cast<size_t>(room) + 10, 'x');
    text_alloc_fail_at(1);
    insert_text(more.data(), static_cast<int>(more.size()));
    text_alloc_fail_at(0);
    EXPECT_EQ(Error_Code, 0);
    EXPECT_EQ(CLine->cap, round_capacity(CLine->len));
    EXPECT_EQ(buffer_text(), std::string(5000, 'b') + more + std::string(5000, 'c'));
    EXPECT_EQ(check_invariants(), "");
}

// ---- readers ----------------------------------------------------------------

TEST_F(TextTest, GappedLineIsWrittenWhole) {
    std::mt19937 rng(9);
    std::string text = "first\n" + random_text(rng, 20000, 0) + "\nlast";
    set_gapped_text(text, 6 + 12345);
    Line* long_line = CBuf->first_line->next;
    ASSERT_EQ(gap_of(long_line), 12345);
    ASSERT_GT(line_tail(long_line), 0);
    ASSERT_GE(long_line->cap - long_line->len, 300);
    char dir[] = "/tmp/mox-gap-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/out";
    ADD_NEWLINE = 0;
    ASSERT_GE(write_buffer_file(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // A region that starts and ends inside the long line, on either side of the gap.
    set_gapped_text(text, 6 + 12345);
    goto_offset(6 + 100);
    push_mark();
    goto_offset(6 + 19000);
    ASSERT_GE(write_region_to_file(path.c_str()), 0);
    std::ifstream in2(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in2), {}), text.substr(6 + 100, 18900));
    unlink(path.c_str());
    rmdir(dir);
}

struct SearchCase {
    const char* around; // the text at the gap, which is at the "|"
    int (*run)();
    int result;         // what the search returns
    int found;          // offset from the gap of the point after it; ignored when result is 0
    const char* shows;
};

const SearchCase search_cases[] = {
    {"xx nee|dle yy", [] { text_bob(); return search_lines("needle", 1, 0); }, 6, -3, "plain, forward"},
    {"xx nee|dle yy", [] { text_eob(); return search_lines("needle", -1, 0); }, 6, -3, "plain, backward"},
    {"xx NeE|dLe yy", [] { text_bob(); return search_lines("needle", 1, 0); }, 6, -3, "plain, case folded"},
    {"xx w|ord yy ord", [] { text_bob(); return re_search_keep_point("\\<ord", 1); }, 4, 7,
     "a word start is not taken inside a word cut by the gap"},
    {"xx wor|d yy wor.", [] { text_bob(); return re_search_keep_point("wor\\>", 1); }, 4, 5,
     "nor a word end"},
    {"xx |word yy", [] { text_bob(); return re_search_keep_point("\\<wo[a-z]+", 1); }, 5, 0, "a word start at the gap"},
    {"xx wo|rd\n", [] { text_bob(); return re_search_keep_point("w[a-z]+$", 1); }, 5, -2, "an end of line after the gap"},
    {"xx wo|rd\n", [] { text_eob(); return re_search_keep_point("w[a-z]+$", -1); }, 5, -2, "backward, end of line"},
    {"xx count_1|23 yy", [] { text_bob(); return re_search_keep_point("count_\\([0-9]+\\)", 1); }, 10, -7,
     "a group across the gap"},
};

TEST_F(TextTest, SearchesAcrossTheGap) {
    std::string pad(9000, '.');
    for (const SearchCase& c : search_cases) {
        SCOPED_TRACE(c.shows);
        std::string around = c.around;
        size_t bar = around.find('|');
        around.erase(bar, 1);
        // Anchored tests need the line's start: it is the padding's start.
        std::string text = pad + around;
        if (text.back() != '\n') text += pad;
        size_t g = pad.size() + bar;
        set_gapped_text(text, g);
        ASSERT_EQ(gap_of(CBuf->first_line), static_cast<int>(g));
        ASSERT_GT(line_tail(CBuf->first_line), 0);
        ASSERT_GE(CBuf->first_line->cap - CBuf->first_line->len, 300);
        EXPECT_EQ(c.run(), c.result);
        if (c.result) {
            EXPECT_EQ(static_cast<long>(offset_of(CLine, Point)) - static_cast<long>(g), c.found);
        }
    }
    // The groups of the last match, and a replacement made from them.
    std::string text = pad + "xx count_123 yy" + pad;
    set_gapped_text(text, pad.size() + 10);
    text_bob();
    ASSERT_EQ(re_search("count_\\([0-9]+\\)", 1), 10);
    const unsigned char* s;
    int len;
    ASSERT_EQ(regexp_nth_match(1, &s, &len), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), static_cast<size_t>(len)), "123");
    ASSERT_EQ(replace_match("total_\\1", 0), 1);
    EXPECT_EQ(buffer_text(), pad + "xx total_123 yy" + pad);
}

} // namespace
} // namespace mox
