// keys/keymap.cpp -- the keymap registry, the key-sequence notation, and
// defining, removing and looking up bindings.
#include "keys/keymap.h"

#include "keys/dispatch.h" // LAST_CHAR, Sequence_Pending, give_back_key
#include "edit/editcmds.h"  // self_insert_cmd
#include "text/utf8.h"
#include "platform/messages.h"
#include "qwel/qwel.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace mox {

Keymap* Keymaps[MAX_KEYMAPS];
int Keymap_Count = 0;

static bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
static bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }
static int to_upper(int c) { return is_lower(c) ? c - 32 : c; }
static int to_lower(int c) { return is_upper(c) ? c + 32 : c; }
static int key_count(const Key_Entry* e) { return e->keys[0] - 1; }

// A string binding is freed only while one keymap exists: copies share strings.
static void release_string(Key_Entry* e) {
    if (e->kind == KEY_STRING && Keymap_Count <= 1) free(e->str);
}

static void inconsistent() { qwel::qwel_error("Inconsistency in define key."); }

// ---- notation ---------------------------------------------------------------

const unsigned char* parse_key_sequence(const char* notation, bool* too_long) {
    static unsigned char keys[MAX_SEQUENCE_KEYS + 1];
    int n = 0;
    bool cut = false;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(notation ? notation : "");
    while (*s) {
        int c = *s++;
        int key;
        // Letters are upper case in sequences, except a last one and the one after "^".
        if (is_lower(c) && *s) c = to_upper(c);
        if (c == '^') {
            int d = *s;
            if (!d) key = '^';
            else {
                s++;
                key = d == '?' ? 127 : (d - 64) & 0xFF;
            }
        } else key = c;
        if (n == MAX_SEQUENCE_KEYS) { cut = true; break; }
        keys[++n] = static_cast<unsigned char>(key);
    }
    keys[0] = static_cast<unsigned char>(n + 1);
    if (too_long) *too_long = cut;
    return keys;
}

const char* format_key_sequence(const unsigned char* keys) {
    static char text[2 * MAX_SEQUENCE_KEYS + 1];
    char* p = text;
    for (int i = 1; i < keys[0]; i++) {
        int c = keys[i];
        if (c < 32) { *p++ = '^'; c += 64; }
        *p++ = static_cast<char>(c);
    }
    *p = 0;
    return text;
}

const char* format_key_listing(const unsigned char* keys) {
    static char text[7 * MAX_SEQUENCE_KEYS + 1];
    char* p = text;
    for (int i = 1; i < keys[0]; i++) {
        int c = keys[i];
        const char* name = c == 127 ? "DEL" : c == 27 ? "ESC" : c == 32 ? "SPACE" : c == 9 ? "TAB" : nullptr;
        if (name) p = stpcpy(p, name);
        else if (c < 32) { *p++ = '^'; *p++ = static_cast<char>(c + 64); }
        else *p++ = static_cast<char>(c);
        *p++ = ' ';
    }
    *p = 0;
    return text;
}

// ---- commands -----------------------------------------------------------------

const Command* find_command(const Command* table, const char* name) {
    if (!table || !name) return nullptr;
    for (const Command* c = table; c->name; c++)
        if (c->name[0] == name[0] && !strcmp(c->name, name)) return c;
    return nullptr;
}

const char* command_name(const Command* table, CommandFn fn) {
    if (!table) return nullptr;
    for (const Command* c = table; c->name; c++)
        if (c->fn == fn) return c->name;
    return nullptr;
}

// ---- defining -------------------------------------------------------------------

static void store_binding(Key_Entry* e, const unsigned char* keys, int kind, CommandFn fn, char* str) {
    release_string(e);
    memcpy(e->keys, keys, keys[0]);
    e->kind = static_cast<unsigned char>(kind);
    e->fn = kind == KEY_COMMAND ? fn : nullptr;
    e->str = kind == KEY_STRING ? str : nullptr;
}

int keymap_define_keys(const unsigned char* keys, int kind, CommandFn fn, char* str, Keymap* km) {
    int n = keys[0] - 1;
    if (n <= 0) {
        // Nothing to bind: a zero result hands the string over, so let it go here.
        if (kind == KEY_STRING) free(str);
        return 0;
    }
    Key_Entry* e = &km->table[keys[1]];
    if (n == 1) {
        if (e->next) { inconsistent(); return -2; }
        store_binding(e, keys, kind, fn, str);
        return 0;
    }
    Key_Entry** link = &e->next;
    for (Key_Entry* q = e->next; q; link = &q->next, q = q->next) {
        int m = key_count(q);
        int shorter = n < m ? n : m;
        int cmp = memcmp(keys + 2, q->keys + 2, shorter - 1);
        if (cmp == 0) {
            if (n != m) { inconsistent(); return -2; }
            store_binding(q, keys, kind, fn, str);
            return 0;
        }
        if (cmp < 0) break;
    }
    Key_Entry* fresh = static_cast<Key_Entry*>(calloc(1, sizeof(Key_Entry)));
    if (!fresh) { qwel::Error_Code = qwel::MALLOC_ERROR; return -1; }
    memcpy(fresh->keys, keys, keys[0]);
    fresh->kind = static_cast<unsigned char>(kind);
    fresh->fn = kind == KEY_COMMAND ? fn : nullptr;
    fresh->str = kind == KEY_STRING ? str : nullptr;
    fresh->next = *link;
    *link = fresh;
    return 0;
}

int keymap_define(const char* notation, int kind, CommandFn fn, char* str, Keymap* km) {
    bool too_long;
    const unsigned char* keys = parse_key_sequence(notation, &too_long);
    // A sequence that does not fit a Key_Entry is refused rather than cut,
    // so it can never shadow a shorter one unexpectedly.
    if (too_long) { qwel::qwel_error("Key sequence too long."); return -2; }
    return keymap_define_keys(keys, kind, fn, str, km);
}

int keymap_define_by_name(const char* notation, const char* name, Keymap* km) {
    if (const Command* c = find_command(km->commands, name))
        return keymap_define(notation, KEY_COMMAND, c->fn, nullptr, km);
    char* copy = strdup(name ? name : "");
    if (!copy) {
        qwel::Error_Code = qwel::MALLOC_ERROR;
        qwel::qwel_error("Malloc error in define key.");
        return -1;
    }
    int r = keymap_define(notation, KEY_STRING, nullptr, copy, km);
    if (r != 0) free(copy);
    return r;
}

// ---- removing ----------------------------------------------------------------------

void keymap_undefine_keys(const unsigned char* keys, Keymap* km) {
    int n = keys[0] - 1;
    if (n <= 0) return;
    Key_Entry* e = &km->table[keys[1]];
    Key_Entry** link = &e->next;
    while (Key_Entry* q = *link) {
        if (key_count(q) >= n && !memcmp(q->keys + 1, keys + 1, n)) {
            *link = q->next;
            release_string(q);
            free(q);
        } else link = &q->next;
    }
    if (n == 1) {
        release_string(e);
        memset(e->keys, 0, sizeof e->keys);
        e->kind = KEY_UNBOUND;
        e->fn = nullptr;
        e->str = nullptr;
    }
}

void keymap_undefine(const char* notation, Keymap* km) {
    bool too_long;
    const unsigned char* keys = parse_key_sequence(notation, &too_long);
    if (!too_long) keymap_undefine_keys(keys, km);
}

// ---- creating ------------------------------------------------------------------------

Keymap* keymap_create(const char* name, Keymap* source) {
    if (Keymap_Count >= MAX_KEYMAPS) { qwel::Error_Code = qwel::UNKNOWN_ERROR; return nullptr; }
    Keymap* km = static_cast<Keymap*>(calloc(1, sizeof(Keymap)));
    Key_Entry* table = static_cast<Key_Entry*>(calloc(256, sizeof(Key_Entry)));
    if (!km || !table) {
        free(km);
        free(table);
        qwel::Error_Code = qwel::MALLOC_ERROR;
        return nullptr;
    }
    km->table = table;
    if (source) {
        km->commands = source->commands;
        for (int i = 0; i < 256; i++) {
            const Key_Entry& from = source->table[i];
            table[i] = from;
            table[i].next = nullptr;
            Key_Entry** link = &table[i].next;
            for (const Key_Entry* q = from.next; q; q = q->next) {
                Key_Entry* copy = static_cast<Key_Entry*>(malloc(sizeof(Key_Entry)));
                if (!copy) {
                    // Give back what was copied; the strings stay with the source.
                    for (int j = 0; j <= i; j++) {
                        for (Key_Entry* c = table[j].next; c;) {
                            Key_Entry* next = c->next;
                            free(c);
                            c = next;
                        }
                    }
                    free(table);
                    free(km);
                    qwel::Error_Code = qwel::MALLOC_ERROR;
                    return nullptr;
                }
                *copy = *q;
                copy->next = nullptr;
                *link = copy;
                link = &copy->next;
            }
        }
    }
    strncpy(km->name, name ? name : "", KEYMAP_NAME_MAX);
    km->name[KEYMAP_NAME_MAX] = 0;
    Keymaps[Keymap_Count++] = km;
    return km;
}

Keymap* keymap_find(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < Keymap_Count; i++)
        if (!strncmp(Keymaps[i]->name, name, KEYMAP_NAME_MAX)) return Keymaps[i];
    return nullptr;
}

// ---- lookup --------------------------------------------------------------------------

// The keys of q before position p match the typed keys, ignoring case. Two
// entries that differ before p must not be taken for one another.
static bool earlier_keys_match(const Key_Entry* q, const unsigned char* typed, int p) {
    for (int i = 2; i < p; i++)
        if (to_lower(q->keys[i]) != to_lower(typed[i])) return false;
    return true;
}

// In a chain entry, the next entry after k whose keys match up to p and whose key p is exactly ch.
static Key_Entry* exact_after(Key_Entry* k, const unsigned char* typed, int p, int ch) {
    for (Key_Entry* q = k->next; q; q = q->next)
        if (key_count(q) >= p && q->keys[p] == ch && earlier_keys_match(q, typed, p)) return q;
    return nullptr;
}

Key_Entry* keymap_lookup(Keymap* km, int (*read_key)()) {
    int c = read_key();
    if (c < -128) { // the reader has no key for a binding
        Sequence_Pending = 0;
        return nullptr;
    }
    LAST_CHAR = c;
    c &= 0xFF;
    Key_Entry* e = &km->table[c];
    if (!e->next) {
        // An unbound lower-case letter runs its upper-case letter's binding.
        if (e->kind == KEY_UNBOUND && is_lower(c)) e = &km->table[to_upper(c)];
        Sequence_Pending = 0;
        return e;
    }
    Sequence_Pending = 1;
    unsigned char typed[MAX_SEQUENCE_KEYS + 2];
    typed[1] = static_cast<unsigned char>(c);
    Key_Entry* k = e->next;
    int ch = read_key();
    LAST_CHAR = ch;
    ch &= 0xFF;
    // Under UTF-8, 0xE0 followed by 0xA0..0xBF starts a typed character
    // (U+0800..U+0FFF), not a grey key (their scan codes are below 0xA0):
    // the byte is typed text and the next byte is read again.
    if (c == 0xE0 && UTF8_MODE && ch >= 0xA0 && ch <= 0xBF) {
        static Key_Entry typed_text = {{2, 0xE0}, KEY_COMMAND, self_insert_cmd, nullptr, nullptr};
        give_back_key(ch);
        LAST_CHAR = c;
        Sequence_Pending = 0;
        return &typed_text;
    }
    int p = 2;
    Key_Entry* found = nullptr;
    for (;;) {
        typed[p] = static_cast<unsigned char>(ch);
        if (!k || Keyboard_Quit) break;
        int up = to_upper(ch), lo = to_lower(ch);
        int key = k->keys[p];
        if (key == up || key == lo) {
            if (p == key_count(k)) {
                // An exact-case binding of the same length wins over a case-insensitive match.
                found = k;
                if (key != ch) {
                    Key_Entry* q = exact_after(k, typed, p, ch);
                    if (q && key_count(q) == p) found = q;
                }
                break;
            }
            if (is_lower(ch)) {
                Key_Entry* q = k;
                while ((q = exact_after(q, typed, p, ch)) && key_count(q) != p) {}
                if (q) { found = q; break; }
            }
            ch = read_key();
            LAST_CHAR = ch;
            ch &= 0xFF;
            p++;
            continue;
        }
        if (lo < key) break; // the chain is sorted: nothing further can match
        do k = k->next;
        while (k && (key_count(k) < p || !earlier_keys_match(k, typed, p)));
    }
    Sequence_Pending = 0;
    return found;
}

} // namespace mox
