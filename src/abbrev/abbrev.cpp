// abbrev/abbrev.cpp -- the abbreviation table registry, definitions, listing
// and expansion of the word before the point.
#include "abbrev/abbrev.h"

#include "edit/xform.h"
#include "platform/messages.h"
#include "text/buffer.h"
#include "text/insdel.h"

#include <cstdlib>
#include <cstring>

namespace mox {

// A table's index here is what a buffer stores in abbrev_table, so a table keeps its index for as
// long as it exists.
Abbrev_Table* Abbrev_Tables[ABBREV_TABLES];
// Aliases one entry of Abbrev_Tables. create_abbrev_table sets it for the name "Global", and
// delete_abbrev_table clears it when that table is freed.
Abbrev_Table* Global_Abbrev_Table = nullptr;

// Longest word that can be expanded is one byte less than this.
constexpr int ABBREV_WORD_LIMIT = 24;

// ---- lookup ------------------------------------------------------------------

// The table named name and its slot; without it, slot is the first empty slot
// (ABBREV_TABLES when none) and, with report, the error is raised.
static Abbrev_Table* find_table(const char* name, bool report, int* slot) {
    // Remembers the first null slot seen during the scan. For example, with slots 0 and 2 used,
    // slot 1 null and the name absent, *slot becomes 1.
    int empty = -1;
    for (int i = 0; i < ABBREV_TABLES; i++) {
        Abbrev_Table* t = Abbrev_Tables[i];
        if (!t) {
            if (empty < 0) empty = i;
            continue;
        }
        if (strcmp(t->name, name) == 0) {
            *slot = i;
            return t;
        }
    }
    *slot = empty < 0 ? ABBREV_TABLES : empty;
    if (report) error("Table does not exist.");
    return nullptr;
}

// The table of the current buffer, else the global one.
static Abbrev_Table* current_table() {
    // An index of -1 (as delete_abbrev_table leaves it), an out-of-range index or a freed slot all
    // fall back to the global table.
    int i = CBuf->abbrev_table;
    if (i >= 0 && i < ABBREV_TABLES && Abbrev_Tables[i]) return Abbrev_Tables[i];
    return Global_Abbrev_Table;
}

// The expansion starts just after the abbreviation's NUL. For example, slot "teh\0the\0" yields
// "the" at offset 4.
static const char* slot_expansion(const char* slot) { return slot + strlen(slot) + 1; }

// ---- tables ------------------------------------------------------------------

void create_abbrev_table(const char* name, const char* word_chars) {
    int slot;
    Abbrev_Table* t = find_table(name, false, &slot);
    if (!t) {
        if (slot >= ABBREV_TABLES) {
            error("Abbrev Table Quota reached.");
            return;
        }
        t = static_cast<Abbrev_Table*>(malloc(sizeof(Abbrev_Table)));
        if (!t) {
            error("Malloc error.");
            return;
        }
        Abbrev_Tables[slot] = t;
    }
    // This also runs for an existing table, so re-creating a table wipes its definitions and count
    // while keeping its slot, and the buffers using it stay attached.
    memset(t, 0, sizeof *t);
    if (!*word_chars) word_chars = Word_Chars_Text.c_str();
    build_range_flags(word_chars, t->word_chars);
    // Copying at most 15 bytes into the zeroed record leaves the name NUL-terminated.
    strncpy(t->name, name, ABBREV_NAME_SIZE - 1);
    if (strcmp(name, "Global") == 0) Global_Abbrev_Table = t;
}

void delete_abbrev_table(const char* name) {
    int slot;
    Abbrev_Table* t = find_table(name, true, &slot);
    if (!t) return;
    free(t);
    Abbrev_Tables[slot] = nullptr;
    if (Global_Abbrev_Table == t) Global_Abbrev_Table = nullptr;
    // Walks the buffer ring from CBuf until it returns to CBuf. Detaching every buffer from the
    // freed slot keeps a later table created in that slot from being picked up.
    Buffer* b = CBuf;
    do {
        if (b->abbrev_table == slot) b->abbrev_table = -1;
        b = b->next;
    } while (b != CBuf);
}

void define_abbrev(const char* table, const char* abbrev, const char* expansion) {
    int slot;
    Abbrev_Table* t = find_table(table, true, &slot);
    if (!t || t->count >= ABBREV_SLOTS) return;
    size_t la = strlen(abbrev), le = strlen(expansion);
    // The abbreviation, the expansion and two NULs must fit in 48 bytes. For example, 20 + 27 + 1
    // = 48 is refused, while 20 + 26 + 1 = 47 is stored in exactly 48 bytes.
    if (la + le + 1 >= ABBREV_SLOT_SIZE) {
        error("Expansion is too long.");
        return;
    }
    // Takes the first slot that is either free or already holds this abbreviation. The slot is
    // zeroed before copying, so both NULs are in place.
    for (int i = 0; i < ABBREV_SLOTS; i++) {
        char* s = t->slots[i];
        if (*s && strcmp(s, abbrev) != 0) continue;
        memset(s, 0, ABBREV_SLOT_SIZE);
        memcpy(s, abbrev, la);
        memcpy(s + la + 1, expansion, le);
        // The count grows on every stored definition, redefinitions included. Once it reaches 48,
        // the check above refuses any further definitions.
        t->count++;
        return;
    }
}

void use_abbrev_table(const char* name) {
    int slot;
    if (find_table(name, true, &slot)) CBuf->abbrev_table = slot;
}

int abbrev_table_p(const char* name) {
    int slot;
    return find_table(name, false, &slot) != nullptr;
}

// The result starts with '-' if it is set, then lists runs of flagged bytes from 0x21 to 0xFF,
// with a backslash escaped. For example, flags for 0-9 and a-z give "0-9a-z". Bytes below 0x21
// never appear.
std::string word_chars_text(const unsigned char flags[256]) {
    std::string s;
    if (flags['-']) s += '-';
    auto put = [&s](int c) {
        if (c == '\\') s += '\\';
        s += static_cast<char>(c);
    };
    int c = 0x21;
    while (c <= 0xFF) {
        if (c == '-' || !flags[c]) {
            c++;
            continue;
        }
        int first = c;
        while (c + 1 <= 0xFF && c + 1 != '-' && flags[c + 1]) c++;
        put(first);
        if (c > first) {
            s += '-';
            put(c);
        }
        c++;
    }
    return s;
}

void what_abbrev_table(std::string* name, std::string* chars) {
    Abbrev_Table* t = current_table();
    if (!t) {
        name->clear();
        chars->clear();
        return;
    }
    *name = t->name;
    *chars = word_chars_text(t->word_chars);
}

bool dump_abbrev_table(const char* name, std::string* chars) {
    int slot;
    Abbrev_Table* t = find_table(name, true, &slot);
    if (!t) return false;
    // Only the first min(count, 48) slots are listed, and free slots among them are skipped.
    int n = t->count < ABBREV_SLOTS ? t->count : ABBREV_SLOTS;
    for (int i = 0; i < n; i++) {
        const char* s = t->slots[i];
        if (!*s) continue;
        insert_string(s);
        insert_text("\t", 1);
        insert_string(slot_expansion(s));
        insert_text("\n", 1);
    }
    *chars = word_chars_text(t->word_chars);
    return true;
}

std::vector<std::string> list_abbrev_tables() {
    std::vector<std::string> names;
    // The listing stops at the first empty slot, so it covers only the tables before any gap.
    for (int i = 0; i < ABBREV_TABLES && Abbrev_Tables[i]; i++) names.emplace_back(Abbrev_Tables[i]->name);
    return names;
}

// ---- expansion ---------------------------------------------------------------

int expand_abbrev(int ch) {
    Abbrev_Table* t = current_table();
    if (!t || t->count == 0) return 0;
    // If ch is itself a word character, the word is still being typed, so nothing expands.
    if (t->word_chars[ch & 255]) return 0;
    // The span reaches back at most 24 bytes, which is enough for the backward count below.
    const unsigned char* d = line_span(CLine, Point > ABBREV_WORD_LIMIT ? Point - ABBREV_WORD_LIMIT : 0, Point);
    int n = 0;
    while (n < Point && n < ABBREV_WORD_LIMIT && t->word_chars[d[Point - 1 - n]]) n++;
    if (n == 0 || n >= ABBREV_WORD_LIMIT) return 0;
    const unsigned char* word = d + Point - n;
    int limit = t->count < ABBREV_SLOTS ? t->count : ABBREV_SLOTS;
    for (int i = 0; i < limit; i++) {
        const char* s = t->slots[i];
        // Comparing the first byte cheaply rejects most slots before the strlen and memcmp calls.
        if (static_cast<unsigned char>(s[0]) != word[0]) continue;
        if (strlen(s) != static_cast<size_t>(n) || memcmp(s, word, static_cast<size_t>(n)) != 0) continue;
        const char* expansion = slot_expansion(s);
        // The point moves back to the word's start and the word is deleted, so the expansion is
        // inserted where the word was.
        Point -= n;
        delete_in_line(n);
        // Overwriting replaces as many bytes as the expansion has, never the
        // line's newline.
        if (CBuf->flags & OVERWRITE_MODE) delete_in_line(static_cast<int>(strlen(expansion)));
        insert_string(expansion);
        return 1;
    }
    return 0;
}

} // namespace mox
