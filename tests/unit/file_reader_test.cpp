// Tests of Line_Reader: line splitting, CR LF handling, the growth rule and
// the end of the data.
#include "file/file_read.h"
#include "file/line_reader.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using namespace mox;

namespace {

// A reader on a pipe that holds `text` (written by a helper thread-free
// trick: small texts fit into the pipe's buffer).
struct PipeReader {
    // Read and write ends of the pipe; the write end is closed once the text is in.
    int fds[2];
    // The reader made on the read end; the destructor closes it.
    Line_Reader* r;
    // The whole text is written before the reader exists and the write end is closed, so the
    // reader sees the end of data right after it; the text has to fit into the pipe's buffer.
    PipeReader(const std::string& text, int size, int mode) {
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], text.data(), text.size()), (ssize_t)text.size());
        close(fds[1]);
        r = make_reader(fds[0], size, mode);
    }
    ~PipeReader() { close_reader(r); }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        int len;
        while (char* l = read_line(r, &len)) out.emplace_back(l, (size_t)len);
        return out;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(LineReader, Splitting) {
    // crlf is the crlf_seen value the reader must report after reading all lines.
    struct Case { std::string in; int mode; Lines out; int crlf; const char* why; } cases[] = {
        {"a\nb\n", 1, {"a\n", "b\n"}, 0, "LF lines"},
        {"a\r\nb\r\n", 1, {"a\n", "b\n"}, 1, "CR LF becomes LF in text mode"},
        {"a\r\nb\r\n", 2, {"a\r\n", "b\r\n"}, 0, "binary mode keeps CR"},
        {"a\nb\r\nc", 1, {"a\n", "b\n", "c"}, 1, "one CR LF line among LF lines; no final newline"},
        {"\r\n", 1, {"\n"}, 1, "a bare CR LF line"},
        {"x\r", 1, {"x\r"}, 0, "a CR without LF is data"},
        {"abc\x1a", 1, {"abc\x1a"}, 0, "a final Ctrl-Z is data"},
        {"\x1a", 1, {"\x1a"}, 0, "a file of only Ctrl-Z"},
        {std::string("a\0b\n\xff\n", 6), 1, {std::string("a\0b\n", 4), "\xff\n"}, 0, "NUL and 8-bit bytes"},
        {"", 1, {}, 0, "empty"},
        {"\n\n", 1, {"\n", "\n"}, 0, "blank lines"},
    };
    for (const Case& c : cases) {
        // Size 0 is passed and c.mode chooses text (1) or binary (2) reading.
        PipeReader p(c.in, 0, c.mode);
        EXPECT_EQ(p.lines(), c.out) << c.why;
        EXPECT_EQ(p.r->crlf_seen, c.crlf) << c.why;
    }
}

TEST(LineReader, GrowsThreefoldForLongLines) {
    std::string long1(40, 'x'), long2(130, 'y');
    // With size 16, "ab\n" fits; the 41-byte line needs 48, and the 132-byte line (130, CR, LF)
    // needs 144.
    PipeReader p("ab\n" + long1 + "\n" + long2 + "\r\nz", 16, 1);
    int len;
    read_line(p.r, &len);
    EXPECT_EQ(p.r->size, 16);
    char* l = read_line(p.r, &len);
    EXPECT_EQ(std::string(l, (size_t)len), long1 + "\n");
    EXPECT_EQ(p.r->size, 48);                        // 16 * 3
    l = read_line(p.r, &len);
    EXPECT_EQ(std::string(l, (size_t)len), long2 + "\n");
    EXPECT_EQ(p.r->size, 144);                       // 16 * 9
    l = read_line(p.r, &len);
    EXPECT_EQ(std::string(l, (size_t)len), "z");
    EXPECT_EQ(read_line(p.r, &len), nullptr);
    // Past the end, read_line keeps returning null.
    EXPECT_EQ(read_line(p.r, &len), nullptr);        // stays at the end
}

TEST(LineReader, ModeZeroTakesTranslationMode) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The write end is closed at once, so the pipe holds no data; only the mode is checked.
    close(fds[1]);
    set_file_translation(1);
    // Mode 0 takes the mode from set_file_translation: after set_file_translation(1), the reader's
    // mode is 2.
    Line_Reader* r = make_reader(fds[0], 0, 0);
    EXPECT_EQ(r->mode, 2);
    close_reader(r);
    // The translation mode is set back so later tests read in text mode.
    set_file_translation(0);
}

TEST(LineReader, LinesSpanningRefills) {
    // Many lines through a small buffer: every refill moves a partial line.
    std::string text;
    Lines want;
    for (int i = 0; i < 500; i++) {
        // Lines are 0 to 36 letters plus a newline, so many of them cross a 64-byte refill
        // boundary.
        std::string l = std::string((size_t)(i % 37), (char)('a' + i % 26)) + "\n";
        text += l;
        want.push_back(l);
    }
    PipeReader p(text, 64, 1);
    EXPECT_EQ(p.lines(), want);
}
