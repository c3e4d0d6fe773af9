// qwel/names.cpp -- name tables: the hash, registered intrinsic tables with
// their first-index arrays, the global name table, lookup and definition.
#include "qwel/internal.h"

#include <cstdlib>
#include <cstring>

namespace qwel {

// Registered intrinsic tables, newest first. find_name searches them in this order, so a newer
// table's entry hides an older one of the same name.
NameTable* Name_Tables;
// Filled from slot 0 onward without gaps, because scan returns the first empty entry and
// define_name fills it. An entry with hash 0 is unused.
NameEntry Global_Names[GLOBAL_TABLE_SIZE];

// ---------------------------------------------------------------- hash

int hash_name(const char* name) {
    // h = byte + 5*h, modulo 65536. The bucket is h's low byte, else its high byte, else the first
    // character, so a non-empty name always lands in 1 to 255 and 0 can mark empty entries. For
    // "ab": 97, then 98 + 5*97 = 583 = 0x247, bucket 0x47 = 71.
    uint16_t h = 0;
    for (const unsigned char* p = (const unsigned char*)name; *p; p++) h = (uint16_t)(*p + 5 * h);
    int b = h & 0xFF;
    if (!b) b = h >> 8;
    if (!b) b = (unsigned char)name[0];
    // scan, define_name and find_in_tables read the bucket from Q.names.current_hash, so each
    // lookup must hash its name first.
    Q.names.current_hash = b;
    return b;
}

// Walks entries [from, end): a match, an empty entry (hash 0), or null.
static NameEntry* scan(NameEntry* from, NameEntry* end, const char* name) {
    for (NameEntry* e = from; e < end; e++) {
        // Reaching an empty entry ends the search. The caller gets that free slot, which shows the
        // name is absent and where to define it.
        if (e->hash == 0) return e;
        if (e->hash == Q.names.current_hash && strcmp(e->name, name) == 0) return e;
    }
    return nullptr;
}

NameEntry* lookup_locals(const char* name) {
    // Local names exist only while a function is being defined.
    if (!Q.comp.defining || !Q.comp.local_names) return nullptr;
    NameEntry* e = scan(Q.comp.local_names, Q.comp.local_names + Q.comp.local_count, name);
    return e && e->hash ? e : nullptr;
}

static NameEntry* scan_globals(const char* name) {
    if (!Q.names.tables_started) {
        // Set up lazily here and in add_intrinsic_table. -1 marks a bucket with no global yet, and
        // slot 0 holds the start used for such buckets.
        for (int i = 1; i < 256; i++) Q.names.global_first_index[i] = -1;
        Q.names.global_first_index[0] = 0;
        Q.names.tables_started = true;
    }
    int start = Q.names.global_first_index[Q.names.current_hash];
    // For an unseen bucket, scanning starts at the latest bucket start recorded by define_name,
    // which still reaches the first empty slot.
    if (start < 0) start = Q.names.global_first_index[0];
    return scan(Global_Names + start, Global_Names + GLOBAL_TABLE_SIZE, name);
}

NameEntry* find_name(const char* name) {
    hash_name(name);
    if (NameEntry* e = lookup_locals(name)) return e;
    for (NameTable* t = Name_Tables; t; t = t->next) {
        int start = t->first_index[Q.names.current_hash];
        if (start < 0) continue;
        // Inside a table the scan stops at count, so it yields a match or null, never an empty
        // slot.
        NameEntry* e = scan(t->entries + start, t->entries + t->count, name);
        if (e && e->hash) return e;
    }
    // The globals may give an empty slot, or null when the array is full; callers test hash.
    return scan_globals(name);
}

// Same as find_name but without the intrinsic tables.
NameEntry* find_script_name(const char* name) {
    hash_name(name);
    if (NameEntry* e = lookup_locals(name)) return e;
    return scan_globals(name);
}

// ---------------------------------------------------------------- tables

int add_intrinsic_table(NameEntry* entries, const char* table_name) {
    if (!Q.names.tables_started) {
        for (int i = 1; i < 256; i++) Q.names.global_first_index[i] = -1;
        Q.names.global_first_index[0] = 0;
        Q.names.tables_started = true;
    }
    NameTable* t = (NameTable*)calloc(1, sizeof(NameTable));
    if (!t) return 0;
    // Pushed at the head, so this table is searched before every earlier one.
    t->next = Name_Tables;
    Name_Tables = t;
    snprintf(t->name, sizeof t->name, "%s", table_name);
    for (int i = 0; i < 256; i++) t->first_index[i] = -1;
    // The table keeps the caller's array, which must stay alive. The loop rewrites each entry's
    // hash to its bucket and stops at the first entry whose hash is 0.
    t->entries = entries;
    int n = 0;
    for (NameEntry* e = entries; e && e->hash; e++, n++) {
        int h = hash_name(e->name);
        e->hash = (uint8_t)h;
        // Only the first entry of each bucket is recorded; lookups scan forward from it up to
        // count.
        if (t->first_index[h] == -1) t->first_index[h] = (int16_t)n;
    }
    t->count = n;
    return 1;
}

int add_intrinsic_table_parts(NameEntry* const* parts, int nparts, const char* table_name) {
    // Each part is counted up to its zero-hash terminator. The extra zeroed entry allocated below
    // ends the joined array.
    int total = 0;
    for (int i = 0; i < nparts; i++)
        for (NameEntry* e = parts[i]; e && e->hash; e++) total++;
    // The joined table lives as long as the program: compiled code points into it.
    NameEntry* all = (NameEntry*)calloc((size_t)total + 1, sizeof(NameEntry));
    if (!all) return 0;
    int n = 0;
    for (int i = 0; i < nparts; i++)
        for (NameEntry* e = parts[i]; e && e->hash; e++) all[n++] = *e;
    // The copies keep their nonzero hash, so add_intrinsic_table's loop sees them and replaces
    // each with its bucket.
    return add_intrinsic_table(all, table_name);
}

// ---------------------------------------------------------------- definition

int check_name(const char* name) {
    size_t n = 0;
    for (const char* p = name; *p; p++, n++) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '$' || c == '!' || c == '?';
        if (!ok) { qwel_error("Name Syntax"); return 0; }
    }
    // Characters are checked first, so an overlong name with a bad character reports "Name
    // Syntax".
    if (n > MAX_NAME_LEN) { qwel_error("Name too long."); return 0; }
    return 1;
}

static bool is_intrinsic_kind(int kind) {
    return kind == INTRINSIC_KIND || kind == RW_VARIABLE_KIND || kind == RO_VARIABLE_KIND;
}

// Defines or redefines a name; the entry, or null after reporting.
static NameEntry* define_name(const char* name, void* address, int kind, int arg_type) {
    if (!check_name(name)) return nullptr;
    NameEntry* e = find_name(name);
    if (!e) { qwel_error("Table size exceeded!"); return nullptr; }
    // A global variable keeps its kind too: code compiled against it reads
    // its value object, which a function body must not replace.
    if (e->hash && (is_intrinsic_kind(e->kind) || e->kind == GLOBAL_KIND) && e->kind != kind) {
        Error_Code = DUPLICATE_DEFINITION;
        qwel_error(name);
        return nullptr;
    }
    // Redefining a function releases its old body, or, for an autoload stub, the file name string
    // autoload allocated.
    if (e->hash && e->kind == FUNCTION_KIND) {
        if (e->arg_type == AUTOLOAD_STUB) free(e->address);
        else release_function_body(e);
        e->address = nullptr;
    }
    if (!e->hash) {
        snprintf(e->name, sizeof e->name, "%s", name);
        e->hash = (uint8_t)Q.names.current_hash;
        // Only global slots keep the first-index array. The first entry in a bucket records its
        // start, and slot 0 takes that same position.
        if (e >= Global_Names && e < Global_Names + GLOBAL_TABLE_SIZE &&
            Q.names.global_first_index[Q.names.current_hash] == -1) {
            Q.names.global_first_index[Q.names.current_hash] = (int16_t)(e - Global_Names);
            Q.names.global_first_index[0] = (int16_t)(e - Global_Names);
        }
    }
    e->address = address;
    e->arg_type = (uint8_t)arg_type;
    e->kind = (uint8_t)kind;
    // params and call are reset on every definition; add_intrinsic sets them again afterwards.
    e->params = 0;
    e->call = nullptr;
    return e;
}

int add_name(const char* name, void* address, int kind, int arg_type) {
    return define_name(name, address, kind, arg_type) != nullptr;
}

int add_intrinsic(const NameEntry& entry) {
    NameEntry* e = define_name(entry.name, entry.address, entry.kind, entry.arg_type);
    if (!e) return 0;
    e->params = entry.params;
    e->call = entry.call;
    return 1;
}

int add_global_variable(const char* name) {
    NameEntry* e = find_name(name);
    // An existing name of any kind is left alone and counts as success.
    if (e && e->hash) return 1;
    // A zeroed value object owned by the entry. It is freed here if the name cannot be added.
    Object* o = (Object*)calloc(1, sizeof(Object));
    if (!o) { Error_Code = MALLOC_ERROR; return 0; }
    if (!add_name(name, o, GLOBAL_KIND, 0)) { free(o); return 0; }
    return 1;
}

int autoload(const char* function, const char* file) {
    char* f = copy_string(file);
    if (!f) return 0;
    // The entry owns the copied file name; define_name frees it when the function is redefined.
    if (!add_name(function, f, FUNCTION_KIND, AUTOLOAD_STUB)) { free(f); return 0; }
    return 1;
}

// ---------------------------------------------------------------- queries

NameEntry* get_name(const char* name) {
    NameEntry* e = find_name(name);
    return e && e->hash ? e : nullptr;
}

NameEntry* get_function(const char* name) {
    NameEntry* e = get_name(name);
    return e && e->kind == FUNCTION_KIND ? e : nullptr;
}

// Returns 1 for an intrinsic, 2 for a function, -1 for an intrinsic variable, -2 for a global, and
// 0 for an unknown name or any other kind.
int is_defined(const char* name) {
    NameEntry* e = get_name(name);
    if (!e) return 0;
    switch (e->kind) {
    case INTRINSIC_KIND: return 1;
    case FUNCTION_KIND: return 2;
    case RW_VARIABLE_KIND:
    case RO_VARIABLE_KIND: return -1;
    case GLOBAL_KIND: return -2;
    default: return 0;
    }
}

}  // namespace qwel
