// Random edits checked against a plain string model of the buffer: the text,
// the point's offset and every spot's offset must agree after each edit, and
// the text store's invariants must hold.
#include "text_fixture.h"

#include <random>
#include <string>
#include <vector>

namespace mox {
namespace {

// Offset of a position in the buffer's text.
static size_t offset_of(const Line* line, int point) {
    size_t off = 0;
    for (const Line* l = CBuf->first_line; l != line; l = l->next) off += static_cast<size_t>(l->len);
    return off + static_cast<size_t>(point);
}

static std::string buffer_text() {
    std::string s;
    for (Line* l = CBuf->first_line; l; l = l->next)
        s.append(reinterpret_cast<const char*>(line_text(l)), static_cast<size_t>(l->len));
    return s;
}

// Moves the point to a text offset (never past a line's newline).
static void goto_offset(size_t off) {
    text_bob();
    while (CLine->next && off >= static_cast<size_t>(CLine->len)) {
        off -= static_cast<size_t>(CLine->len);
        CLine = CLine->next;
        LineNum++;
    }
    Point = static_cast<int>(off);
}

TEST_F(TextTest, RandomEditsAgreeWithAStringModel) {
    std::mt19937 rng(1234);
    set_buffer_text("|");
    std::string model;
    std::vector<size_t> spots; // model offsets of the spots, oldest first
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % (n + 1)); };
    const char* pieces[] = {"x", "ab", "\n", "a\nb", "\n\n", "line\n", "tail", "\nq\n\n"};
    for (int step = 0; step < 3000; step++) {
        size_t at = pick(model.size());
        goto_offset(at);
        at = offset_of(CLine, Point); // the position goto_offset reached
        int op = static_cast<int>(rng() % 6);
        if (op == 0 && spots.size() < 12) {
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
        if (op <= 3) {
            std::string text = pieces[rng() % 8];
            insert_text(text.data(), static_cast<int>(text.size()));
            model.insert(at, text);
            point_after = at + text.size();
            // A spot exactly at the insertion point stays in front of it.
            for (size_t& s : spots) if (s > at) s += text.size();
        } else {
            int n = static_cast<int>(rng() % 5) + 1;
            delete_chars(n);
            size_t k = std::min(static_cast<size_t>(n), model.size() - at);
            model.erase(at, k);
            for (size_t& s : spots) {
                if (s > at + k) s -= k;
                else if (s > at) s = at;
            }
            clear_errors(); // "End of Buffer." at the end
        }
        ASSERT_EQ(buffer_text(), model) << "step " << step;
        ASSERT_EQ(check_invariants(), "") << "step " << step;
        ASSERT_EQ(offset_of(CLine, Point), point_after) << "step " << step;
        size_t i = spots.size();
        for (Mark* m = CBuf->spots; m; m = m->next) {
            ASSERT_GT(i, 0u);
            ASSERT_EQ(offset_of(m->line, m->point), spots[--i]) << "step " << step;
        }
    }
}

} // namespace
} // namespace mox
