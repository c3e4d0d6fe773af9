// The key decoder: what each common terminal sends for each key, turned into
// the PC key bytes; streams cut at every byte; ESC alone and with a letter;
// mouse reports and pastes.
#include "platform/key_decoder.h"
#include "platform/posix/terminal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace mox {
namespace {

// What came out, flattened: keys as their bytes, a paste as "<paste:TEXT>",
// a mouse event as "<mouse:TYPE BUTTON MODS X Y>".
std::string flatten(const std::vector<Decoded>& v) {
    std::string s;
    for (const Decoded& d : v) {
        // Keys are appended as their raw bytes with nothing between them, so tests compare a whole
        // run of keys against their concatenated expected bytes.
        if (d.kind == Decoded::KEYS) s += d.bytes;
        else if (d.kind == Decoded::PASTE) s += "<paste:" + d.bytes + ">";
        else s += "<mouse:" + std::to_string(d.type) + " " + std::to_string(d.button) + " " +
                  std::to_string(d.mods) + " " + std::to_string(d.x) + " " + std::to_string(d.y) + ">";
    }
    return s;
}

// Each call uses a fresh decoder, so no state passes between cases. With timeout_at_end false, an
// incomplete trailing sequence stays held and adds nothing. alt_char is the byte that leads Alt
// keys, 27 unless given.
std::string decode(const std::string& in, bool timeout_at_end = true, int alt_char = 27) {
    KeyDecoder d;
    d.alt_char = alt_char;
    std::vector<Decoded> out;
    decoder_feed(&d, in.data(), in.size(), &out);
    // decoder_timeout is what releases bytes still held, for example a lone ESC as the ESC key.
    if (timeout_at_end) decoder_timeout(&d, &out);
    return flatten(out);
}

// Builds a two-byte key. A leading 0 stays in the string, since the initializer-list constructor
// keeps zero bytes.
std::string pc(int a, int b) { return std::string{static_cast<char>(a), static_cast<char>(b)}; }

// sends is NUL-terminated, so no input may contain a zero byte. want is a std::string so it can
// hold pc()'s leading 0.
struct KeyCase {
    const char* sends;
    std::string want;
};

// Keys every terminal below sends the same way (normal cursor-key mode and
// application mode both), then each terminal's own.
const std::vector<KeyCase> Common_Keys = {
    {"\x1b[A", pc(0xE0, 0x48)}, {"\x1b[B", pc(0xE0, 0x50)}, {"\x1b[C", pc(0xE0, 0x4D)},
    {"\x1b[D", pc(0xE0, 0x4B)}, {"\x1bOA", pc(0xE0, 0x48)}, {"\x1bOB", pc(0xE0, 0x50)},
    {"\x1bOC", pc(0xE0, 0x4D)}, {"\x1bOD", pc(0xE0, 0x4B)}, {"\x1b[2~", pc(0xE0, 0x52)},
    {"\x1b[3~", pc(0xE0, 0x53)}, {"\x1b[5~", pc(0xE0, 0x49)}, {"\x1b[6~", pc(0xE0, 0x51)},
    {"\x1b[17~", pc(0, 0x40)},  {"\x1b[18~", pc(0, 0x41)},  {"\x1b[19~", pc(0, 0x42)},
    {"\x1b[20~", pc(0, 0x43)},  {"\x1b[21~", pc(0, 0x44)},  {"\x1b[23~", pc(0, 0x85)},
    {"\x1b[24~", pc(0, 0x86)},  {"\x7f", "\x7f"},
};

// name labels failures, and the next test also uses it to load that terminal's description.
struct TerminalCase {
    const char* name;
    std::vector<KeyCase> keys;
};

// Modified keys use a parameter after the semicolon. Entries whose expected bytes start with 27
// are the Alt forms, which come out led by the default alt_char.
const std::vector<KeyCase> Xterm_Keys = {
    {"\x1b[H", pc(0xE0, 0x47)},     {"\x1b[F", pc(0xE0, 0x4F)},     {"\x1bOH", pc(0xE0, 0x47)},
    {"\x1bOF", pc(0xE0, 0x4F)},     {"\x1bOP", pc(0, 0x3B)},        {"\x1bOQ", pc(0, 0x3C)},
    {"\x1bOR", pc(0, 0x3D)},        {"\x1bOS", pc(0, 0x3E)},        {"\x1b[15~", pc(0, 0x3F)},
    {"\x1b[1;2P", pc(0, 0x54)},     {"\x1b[1;5P", pc(0, 0x5E)},     {"\x1b[1;3P", pc(27, 0x68)},
    {"\x1b[15;2~", pc(0, 0x58)},    {"\x1b[24;5~", pc(0, 0x8A)},    {"\x1b[23;3~", pc(27, 0x8B)},
    {"\x1b[1;5A", pc(0xE0, 0x8D)},  {"\x1b[1;5B", pc(0xE0, 0x91)},  {"\x1b[1;5C", pc(0xE0, 0x74)},
    {"\x1b[1;5D", pc(0xE0, 0x73)},  {"\x1b[1;5H", pc(0xE0, 0x77)},  {"\x1b[1;5F", pc(0xE0, 0x75)},
    {"\x1b[5;5~", pc(0xE0, 0x84)},  {"\x1b[6;5~", pc(0xE0, 0x76)},  {"\x1b[2;5~", pc(0xE0, 0x92)},
    {"\x1b[3;5~", pc(0xE0, 0x93)},  {"\x1b[1;2A", pc(0, 0xB0)},  {"\x1b[1;3A", pc(27, 0x98)},
    {"\x1b[1;3D", pc(27, 0x9B)},    {"\x1b[3;3~", pc(27, 0xA3)},    {"\x1b[1;7A", pc(0, 0x98)},
    {"\x1b[1;9A", pc(27, 0x98)},    {"\x1b[Z", pc(0, 0x0F)},
    // Shift with the cursor keys selects: codes of their own after 0
    {"\x1b[1;2D", pc(0, 0xB2)},     {"\x1b[1;2F", pc(0, 0xB5)},     {"\x1b[1;2H", pc(0, 0xB4)},
    {"\x1b[1;6C", pc(0xE0, 0x74)},
};

// screen and screen-256color share these entries.
const std::vector<KeyCase> Screen_Keys = { // screen and tmux
    {"\x1b[1~", pc(0xE0, 0x47)}, {"\x1b[4~", pc(0xE0, 0x4F)}, {"\x1bOP", pc(0, 0x3B)},
    {"\x1bOQ", pc(0, 0x3C)},     {"\x1bOR", pc(0, 0x3D)},     {"\x1bOS", pc(0, 0x3E)},
    {"\x1b[15~", pc(0, 0x3F)},   {"\x1b[Z", pc(0, 0x0F)},
};

const std::vector<KeyCase> Tmux_Keys = { // tmux passes xterm's modifier forms on
    {"\x1b[1~", pc(0xE0, 0x47)},    {"\x1b[4~", pc(0xE0, 0x4F)},   {"\x1bOP", pc(0, 0x3B)},
    {"\x1b[15~", pc(0, 0x3F)},      {"\x1b[1;5A", pc(0xE0, 0x8D)}, {"\x1b[1;2P", pc(0, 0x54)},
    {"\x1b[3;5~", pc(0xE0, 0x93)},  {"\x1b[Z", pc(0, 0x0F)},
};

// The Linux console's F1 to F5 use a doubled bracket, which must not be taken as ESC [ followed by
// an Alt-[.
const std::vector<KeyCase> Linux_Keys = {
    {"\x1b[1~", pc(0xE0, 0x47)}, {"\x1b[4~", pc(0xE0, 0x4F)}, {"\x1b[[A", pc(0, 0x3B)},
    {"\x1b[[B", pc(0, 0x3C)},    {"\x1b[[C", pc(0, 0x3D)},    {"\x1b[[D", pc(0, 0x3E)},
    {"\x1b[[E", pc(0, 0x3F)},    {"\x1b[25~", pc(0, 0x56)},   {"\x1b[34~", pc(0, 0x5D)},
};

// rxvt also marks modifiers by the final byte (^ or $) in place of ~, and by lowercase finals
// after ESC [ and ESC O.
const std::vector<KeyCase> Rxvt_Keys = {
    {"\x1b[7~", pc(0xE0, 0x47)},  {"\x1b[8~", pc(0xE0, 0x4F)},  {"\x1b[11~", pc(0, 0x3B)},
    {"\x1b[12~", pc(0, 0x3C)},    {"\x1b[13~", pc(0, 0x3D)},    {"\x1b[14~", pc(0, 0x3E)},
    {"\x1b[15~", pc(0, 0x3F)},    {"\x1b[a", pc(0, 0xB0)},   {"\x1bOa", pc(0xE0, 0x8D)},
    {"\x1bOd", pc(0xE0, 0x73)},   {"\x1b[7^", pc(0xE0, 0x77)},  {"\x1b[7$", pc(0, 0xB4)},
    {"\x1b[11^", pc(0, 0x5E)},    {"\x1b[25~", pc(0, 0x56)},    {"\x1b[23$", pc(0, 0x87)},
    {"\x1b[3^", pc(0xE0, 0x93)},  {"\x1b[Z", pc(0, 0x0F)},
};

const std::vector<TerminalCase> Terminals = {
    {"xterm", Xterm_Keys},           {"xterm-256color", Xterm_Keys}, {"screen", Screen_Keys},
    {"screen-256color", Screen_Keys}, {"tmux-256color", Tmux_Keys},  {"linux", Linux_Keys},
    {"rxvt-unicode", Rxvt_Keys},
};

TEST(KeyDecoder, EachTerminalsKeysGiveThePcBytes) {
    for (const TerminalCase& t : Terminals) {
        // Every terminal is checked against the shared keys followed by its own.
        std::vector<KeyCase> keys = Common_Keys;
        keys.insert(keys.end(), t.keys.begin(), t.keys.end());
        std::string stream, want;
        for (const KeyCase& k : keys) {
            // Each key is fed alone with no timeout, so a complete sequence must come out as soon
            // as its last byte arrives. k.sends + 1 skips the ESC so the message prints readably.
            EXPECT_EQ(decode(k.sends, false), k.want) << t.name << ": " << k.sends + 1;
            stream += k.sends;
            want += k.want;
        }
        // The whole stream at once, one byte per read, and cut in two at every byte.
        EXPECT_EQ(decode(stream, false), want) << t.name;
        KeyDecoder d;
        std::vector<Decoded> out;
        // One decoder receives the stream a byte at a time with no timeout in between, so every
        // partial sequence must be held across feeds and never released as a lone ESC.
        for (char c : stream) decoder_feed(&d, &c, 1, &out);
        EXPECT_EQ(flatten(out), want) << t.name << " byte by byte";
        // Every split point is tried on a fresh decoder. ASSERT stops at the first failing cut.
        for (size_t cut = 1; cut < stream.size(); cut++) {
            KeyDecoder e;
            out.clear();
            decoder_feed(&e, stream.data(), cut, &out);
            decoder_feed(&e, stream.data() + cut, stream.size() - cut, &out);
            ASSERT_EQ(flatten(out), want) << t.name << " cut at " << cut;
        }
    }
}

// The key strings of each terminal's description decode to their keys too.
TEST(KeyDecoder, TheTerminalsDescriptionsKeyStrings) {
    struct Cap {
        const char* name;
        int key;
    };
    const Cap caps[] = {{"kcuu1", PC_UP}, {"kcud1", PC_DOWN}, {"kcub1", PC_LEFT}, {"kcuf1", PC_RIGHT},
                        {"khome", PC_HOME}, {"kend", PC_END}, {"kpp", PC_PGUP}, {"knp", PC_PGDN},
                        {"kich1", PC_INS}, {"kdch1", PC_DEL}, {"kf1", PC_F1}, {"kf5", PC_F5},
                        {"kf10", PC_F10}, {"kf12", PC_F12}};
    for (const TerminalCase& t : Terminals) {
        // A terminal whose description cannot be loaded is skipped, so this test checks only
        // descriptions present on the machine.
        if (!use_terminal_description(t.name, 1)) continue; // not installed here
        KeyDecoder d;
        // Loads the active description's key strings into the decoder before feeding them.
        decoder_load_terminfo(&d);
        for (const Cap& c : caps) {
            const char* s = term_string(c.name);
            // Only capabilities present and starting with ESC are fed; a missing one or one
            // sending a plain byte is skipped.
            if (!s || s[0] != 27) continue;
            std::vector<Decoded> out;
            decoder_feed(&d, s, strlen(s), &out);
            // The expected bytes come from pc_key_bytes with no modifiers and 27 as the Alt byte,
            // the same defaults decode() uses.
            EXPECT_EQ(flatten(out), pc_key_bytes(c.key, 0, 27)) << t.name << " " << c.name;
        }
    }
    // A null name at the end leaves no description in use after the loop.
    use_terminal_description(nullptr, 1);
}

TEST(KeyDecoder, EscapeAloneAndWithACharacter) {
    struct Case {
        std::string in;
        bool timeout;
        std::string want;
        const char* what;
    };
    // The bool says whether decoder_timeout runs after the feed. Cases without it check that
    // output appears without waiting, or, for a lone ESC, that nothing appears yet.
    const Case cases[] = {
        {"\x1b", false, "", "a lone ESC waits for more"},
        {"\x1b", true, "\x1b", "and is the ESC key when nothing follows"},
        {"\x1bx", false, "\x1bX", "Alt-x is ALT_CHAR and capital X"},
        {"\x1bX", false, "\x1bX", "Alt-Shift-x alike"},
        {"\x1b" "1", false, "\x1b!", "Alt-1 gives the Alt table's character"},
        {"\x1b=", false, "\x1b=", "Alt-="},
        {"\x1b,", false, "\x1b<", "Alt-,"},
        {"\x1b\t", false, "\x1b\t", "Alt-Tab"},
        {"\x1b\x7f", false, std::string("\x1b\x0f"), "Alt-Backspace"},
        {"\x1b\x1b", true, "\x1b\x1b", "two ESC keys"},
        {"\x1b[", true, "\x1b[", "Alt-[ once nothing follows"},
        {"\x1bO", true, "\x1bO", "Alt-O once nothing follows"},
        {"\x1b\x01", false, "\x1b\x01", "ESC then a control key"},
        {"\x1b[\x01", false, "\x1b[\x01", "Alt-[ then a control key"},
        {"\x1b[1;5", true, "", "a sequence cut short is dropped"},
        {"\x1b[99~a", false, "a", "an unknown sequence is dropped, what follows kept"},
        {"\x1bOp\x1bOk\x1bOm\x1bOM", false, "\x1bOp\x1bOm\x1bOS\x1bOM", "the keypad in application mode"},
        {std::string(1, '\0'), false, std::string(1, '\0') + "\x03", "Ctrl-Space"},
        {"\xc3\xa9\xe2\x82\xac", false, "\xc3\xa9\xe2\x82\xac", "UTF-8 passes unchanged"},
        {"\xc3", true, "\xc3", "a cut UTF-8 character still arrives"},
        {"\x1b[1;3P", false, pc(27, 0x68), "Alt-F1 with ALT_CHAR 27"},
    };
    // Each case goes through decode(), so each starts from a fresh decoder.
    for (const Case& c : cases) EXPECT_EQ(decode(c.in, c.timeout), c.want) << c.what;
    // With alt_char 0, Alt keys are led by 0 instead of 27. Alt-x is then no longer ESC and a
    // letter but a two-byte code led by 0.
    EXPECT_EQ(decode("\x1b[1;3P", false, 0), pc(0, 0x68)) << "Alt-F1 with ALT_CHAR 0";
    EXPECT_EQ(decode("\x1bx", false, 0), pc(0, 0x2D)) << "Alt-x with ALT_CHAR 0: the scan code";
}

TEST(KeyDecoder, PasteIsTakenLiterally) {
    // Everything between the start and end markers is kept as one paste, including an ESC
    // sequence, CR LF and a '~'. The 'a' before and the 'b' after remain keys.
    std::string in = "a\x1b[200~one\x1b[A\r\ntwo~\x1b[201~b";
    EXPECT_EQ(decode(in, false), "a<paste:one\x1b[A\r\ntwo~>b");
    // Cut anywhere, markers included.
    for (size_t cut = 1; cut < in.size(); cut++) {
        KeyDecoder d;
        std::vector<Decoded> out;
        decoder_feed(&d, in.data(), cut, &out);
        decoder_feed(&d, in.data() + cut, in.size() - cut, &out);
        ASSERT_EQ(flatten(out), "a<paste:one\x1b[A\r\ntwo~>b") << "cut at " << cut;
    }
    // A timeout in the middle of a paste does not end it.
    KeyDecoder d;
    std::vector<Decoded> out;
    // Eight bytes: the start marker, 'x' and a lone ESC that begins the end marker.
    decoder_feed(&d, "\x1b[200~x\x1b", 8, &out);
    // Outside a paste, a timeout turns a held ESC into the ESC key. Here it must not, or the end
    // marker would be lost and "[201~" would land in the paste text.
    decoder_timeout(&d, &out);
    decoder_feed(&d, "[201~", 5, &out);
    EXPECT_EQ(flatten(out), "<paste:x>");
}

TEST(KeyDecoder, MouseReports) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The first three numbers of each report are the decoder's event type, button and modifiers; x
    // and y pass through as sent, e.g. 10;5 gives x 10 and y 5. The last report uses the older
    // fixed form, where each value is a byte offset by 32, so '!' gives 1.
    const Case cases[] = {
        {"\x1b[<0;10;5M", "<mouse:68 1 0 10 5>"},   // left press
        {"\x1b[<0;10;5m", "<mouse:85 1 0 10 5>"},   // its release
        {"\x1b[<2;3;4M", "<mouse:68 2 0 3 4>"},     // right press
        {"\x1b[<1;3;4M", "<mouse:68 3 0 3 4>"},     // middle press
        {"\x1b[<4;1;1M", "<mouse:68 1 2 1 1>"},     // Shift-left
        {"\x1b[<16;1;1M", "<mouse:68 1 4 1 1>"},    // Ctrl-left
        {"\x1b[<32;7;8M", "<mouse:0 1 0 7 8>"},     // drag with the left button
        {"\x1b[<64;2;2M", "<mouse:87 4 0 2 2>"},    // wheel up
        {"\x1b[<65;2;2M", "<mouse:87 5 0 2 2>"},    // wheel down
        {"\x1b[<35;2;2M", ""},                      // motion without a button
        {"\x1b[M !!", "<mouse:68 1 0 1 1>"},        // the old report form
    };
    // c.in + 1 skips the ESC so the failure message prints readably.
    for (const Case& c : cases) EXPECT_EQ(decode(c.in, false), c.want) << c.in + 1;
}

} // namespace
} // namespace mox
