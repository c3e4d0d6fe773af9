// Tests of reading files into buffers and writing them back (file/): byte
// exact round trips, line ends, messages, changed-on-disk checks, region and
// buffer writes, autosave, and writes that fail without harming the file.
#include "file/file_read.h"
#include "scoped.h"
#include "file/file_write.h"
#include "file/shell_cmd.h"
#include "platform/files.h"
#include "text/recovery.h"
#include "text_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mox;

namespace {

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

int perm_of(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

// Each test runs in a scratch directory; buffers it visits are killed after.
struct FileTest : TextTest {
    std::string dir, old_cwd;
    void SetUp() override {
        TextTest::SetUp();
        char t[] = "/tmp/mox-file-XXXXXX";
        dir = mkdtemp(t);
        old_cwd = get_cwd();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        Translation_Mode = 1;
        ADD_NEWLINE = 0;
        File_Hooks.ask_yes_no = nullptr;
    }
    void TearDown() override {
        select_buffer(buf);
        for (Buffer* b = buf->next; b != buf;) {
            Buffer* next = b->next;
            if (b->file[0]) delete_buffer(b);
            b = next;
        }
        TextTest::TearDown();
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const char* name) { return dir + "/" + name; }
    // Visit `name` with the text `text`; the buffer is current afterwards.
    void visit(const char* name, const std::string& text) {
        spit(path(name), text);
        ASSERT_EQ(read_file(name), 1);
        clear_errors();
    }
};

// Kill the buffer that visits p (it must not be current).
void delete_buffer_visiting(const std::string& p) {
    Buffer* b = find_file_buffer(p.c_str());
    if (!b) return;
    if (b == CBuf) select_buffer(b->next);
    delete_buffer(b);
}

// Insert text at the point of the current buffer.
void insert_text(const char* t) { insert_chunk((const unsigned char*)t, (int)strlen(t)); }

} // namespace

// ---- round trips ------------------------------------------------------------

TEST_F(FileTest, RoundTripsAreByteExact) {
    struct Case { std::string in, out; int crlf; const char* why; } cases[] = {
        {"a\nb\n", "a\nb\n", 0, "LF"},
        {"a\r\nb\r\n", "a\r\nb\r\n", 1, "CR LF"},
        {"a\nb\r\nc\n", "a\r\nb\r\nc\r\n", 1, "mixed: every line CR LF afterwards"},
        {"a\nlast", "a\nlast", 0, "no final newline"},
        {"a\r\nlast", "a\r\nlast", 1, "CR LF, no final newline"},
        {std::string("\0x\xff\x80\n\x1a", 6), std::string("\0x\xff\x80\n\x1a", 6), 0, "NUL, 8-bit bytes, final Ctrl-Z"},
        {"\n\n\n", "\n\n\n", 0, "blank lines"},
        {"x\ry\n", "x\ry\n", 0, "a lone CR is data"},
        {"", "", 0, "empty"},
    };
    int i = 0;
    for (const Case& c : cases) {
        std::string in = "in" + std::to_string(i), out = "out" + std::to_string(i++);
        spit(path(in.c_str()), c.in);
        ASSERT_EQ(read_file(in.c_str()), 1) << c.why;
        EXPECT_EQ(!!(CBuf->flags & CRLF_FILE), !!c.crlf) << c.why;
        EXPECT_EQ(check_invariants(), "") << c.why;
        ASSERT_EQ(write_buffer(out.c_str()), 1) << c.why;
        EXPECT_EQ(slurp(path(out.c_str())), c.out) << c.why;
        clear_errors();
    }
}

TEST_F(FileTest, RoundTripOfBigFiles) {
    std::string longline(10 * 1000 * 1000, 'x');
    for (size_t i = 0; i < longline.size(); i += 997) longline[i] = (char)(i % 100 + 128);
    longline += "\n";
    std::string many;
    many.reserve(12 * 1000 * 1000);
    for (int i = 0; i < 1000000; i++) many += "line " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");

    visit("long", longline);
    EXPECT_EQ(Max_LineNum, 2);
    ASSERT_EQ(write_buffer("long.out"), 1);
    EXPECT_TRUE(slurp(path("long.out")) == longline);

    visit("many", many);
    EXPECT_EQ(Max_LineNum, 1000001);
    ASSERT_EQ(write_buffer("many.out"), 1);
    std::string crlf;   // one CR LF line makes every line CR LF
    for (int i = 0; i < 1000000; i++) crlf += "line " + std::to_string(i) + "\r\n";
    EXPECT_TRUE(slurp(path("many.out")) == crlf);
}

// ---- reading ----------------------------------------------------------------

TEST_F(FileTest, ReadFileMessagesAndBuffers) {
    spit(path("three"), "1\n2\n3\n");
    ASSERT_EQ(read_file("three"), 1);
    EXPECT_STREQ(MESSAGE_BUFFER, "3 lines read");
    EXPECT_STREQ(CBuf->name, "three");
    EXPECT_STREQ(CBuf->file, "three");
    EXPECT_EQ(std::string(CBuf->dir), dir + "/");
    EXPECT_TRUE(CBuf->flags & AUTOSAVE_FILE);
    EXPECT_TRUE(CBuf->flags & UNDO_ENABLED);
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    EXPECT_EQ(Max_LineNum, 4);            // three lines and the empty last line
    EXPECT_EQ(LineNum, 1);
    Buffer* three = CBuf;
    clear_errors();

    ASSERT_EQ(read_file("new-one"), 1);
    EXPECT_STREQ(MESSAGE_BUFFER, "New file.");
    EXPECT_EQ(Max_LineNum, 1);
    clear_errors();

    spit(path("empty"), "");
    ASSERT_EQ(read_file("empty"), 1);
    EXPECT_STREQ(MESSAGE_BUFFER, "0 lines read");
    EXPECT_FALSE(CBuf->flags & CRLF_FILE);  // new buffers carry no CR LF flag
    clear_errors();

    mox::mkdir(path("adir").c_str());
    ASSERT_EQ(read_file("adir"), 1);
    EXPECT_STREQ(Error_Message, "File not readable.");
    clear_errors();

    EXPECT_EQ(read_file("adir/"), 0);
    EXPECT_STREQ(Error_Message, "Expecting filename.");
    clear_errors();

    // A second visit only selects the buffer.
    ASSERT_EQ(read_file("./three"), 1);
    EXPECT_EQ(CBuf, three);
    EXPECT_EQ(MESSAGE_BUFFER[0], 0);
}

TEST_F(FileTest, ChangedOnDisk) {
    visit("f", "one\ntwo\nthree\n");
    Buffer* b = CBuf;
    goto_line(3);
    std::string p = path("f");
    EXPECT_EQ(filechgondsk(p.c_str()), 0);
    EXPECT_EQ(filechgondsk(path("unvisited").c_str()), 0);

    struct timespec older[2] = {{0, UTIME_OMIT}, {time(nullptr) - 10, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), older, 0), 0);   // touched to an older time
    EXPECT_EQ(filechgondsk(p.c_str()), 1);
    check_file_changed(b);
    EXPECT_TRUE(b->flags & FILE_CHANGED);

    // "no": the buffer is only selected.
    static int asked;
    asked = 0;
    File_Hooks.ask_yes_no = [](const char* prompt) {
        EXPECT_STREQ(prompt, "File changed on disk.  Read From Disk");
        asked++;
        return 0;
    };
    select_buffer(buf);
    ASSERT_EQ(read_file("f"), 1);
    EXPECT_EQ(CBuf, b);
    EXPECT_EQ(asked, 1);

    // "yes": the buffer is read again and the point goes back to its line.
    spit(p, "uno\ndos\ntres\ncuatro\n");
    File_Hooks.ask_yes_no = [](const char*) { return 1; };
    select_buffer(buf);
    ASSERT_EQ(read_file("f"), 1);
    EXPECT_EQ(Max_LineNum, 5);
    EXPECT_EQ(LineNum, 3);
    EXPECT_EQ(std::string((char*)CLine->data, (size_t)CLine->len), "tres\n");
    EXPECT_FALSE(CBuf->flags & FILE_CHANGED);
}

// Any other state of the file than the one read or written counts as a
// change, also when its modification time did not move forward.
TEST_F(FileTest, ChangeOnDiskSeenWhateverTheTime) {
    struct Case { const char* why; std::function<void(const std::string&)> change; int changed; } cases[] = {
        {"untouched", [](const std::string&) {}, 0},
        {"rewritten within the same second, same size",
         [](const std::string& p) {
             struct stat st;
             stat(p.c_str(), &st);
             spit(p, "ONE\n");
             struct timespec same[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec, st.st_mtim.tv_nsec + 1}};
             utimensat(AT_FDCWD, p.c_str(), same, 0);
         }, 1},
        {"another file renamed over it, with the same time and size",
         [](const std::string& p) {
             struct stat st;
             stat(p.c_str(), &st);
             spit(p + ".new", "uno\n");
             struct timespec same[2] = {{0, UTIME_OMIT}, st.st_mtim};
             utimensat(AT_FDCWD, (p + ".new").c_str(), same, 0);
             rename((p + ".new").c_str(), p.c_str());
         }, 1},
        {"removed", [](const std::string& p) { unlink(p.c_str()); }, 0},
    };
    for (const Case& c : cases) {
        visit("g", "one\n");
        std::string p = path("g");
        c.change(p);
        EXPECT_EQ(filechgondsk(p.c_str()), c.changed) << c.why;
        delete_buffer_visiting(p);
    }
    // A save stamps the buffer with what it wrote: no change is seen.
    visit("h", "one\n");
    insert_text("x");
    ASSERT_EQ(write_buffer("h"), 1);
    EXPECT_EQ(filechgondsk(path("h").c_str()), 0);
}

TEST_F(FileTest, InsertFile) {
    spit(path("ins"), "x\r\ny\n");
    set_buffer_text("ab|cd");
    EXPECT_EQ(insert_file("ins"), 2);
    EXPECT_EQ(dump_buffer(), "abx\ny\n|cd");
    EXPECT_FALSE(CBuf->flags & CRLF_FILE);   // the buffer's line-end flag stays
    EXPECT_EQ(insert_file("missing"), -1);

    set_file_translation(1);                 // binary: the CR stays, and the mode too
    set_buffer_text("|");
    EXPECT_EQ(insert_file("ins"), 2);
    EXPECT_EQ(dump_buffer(), "x\r\ny\n|");
    EXPECT_EQ(Translation_Mode, 2);
    set_file_translation(0);

    CBuf->flags |= READ_ONLY;
    EXPECT_EQ(insert_file_cmd_with("ins"), 0);
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    clear_errors();
    EXPECT_EQ(insert_file_cmd(), 0);          // refused before any question
    EXPECT_STREQ(Error_Message, "Buffer is read only!");
    CBuf->flags &= ~READ_ONLY;
    clear_errors();
    insert_file_cmd_with("missing");
    EXPECT_STREQ(Error_Message, "Error inserting file.");
    clear_errors();
    insert_file_cmd_with("");
    EXPECT_STREQ(Error_Message, "Expecting filename.");
}

TEST_F(FileTest, StatusTimesAndDocStrings) {
    spit(path("f"), "x");
    mox::mkdir(path("d").c_str());
    struct Case { const char* name; int status; } cases[] = {
        {"f", 1}, {"d", 2}, {"d/", 2}, {"missing", 0}, {"f/x", -2},
    };
    for (const Case& c : cases) EXPECT_EQ(file_status(c.name), c.status) << c.name;

    spit(path("old"), "");
    struct timespec ts[2] = {{1000, 0}, {1000, 0}};
    utimensat(AT_FDCWD, path("old").c_str(), ts, 0);
    EXPECT_EQ(file_time_compare("f", "old"), 1);
    EXPECT_EQ(file_time_compare("old", "f"), -1);
    EXPECT_EQ(file_time_compare("f", "f"), 0);
    EXPECT_EQ(file_time_compare("missing", "old"), -1);   // a missing file counts as time 0

    spit(path("doc"), "xfoo middle\nFfoo\x01" "second line\nFbar\n");
    char* text = nullptr;
    EXPECT_EQ(get_doc_string("foo", "doc", &text), 0);     // only the middle of a line matches
    ASSERT_EQ(get_doc_string("Ffoo", "doc", &text), 1);
    EXPECT_STREQ(text, "foo\nsecond line");
    free(text);
    EXPECT_EQ(get_doc_string("", "doc", &text), 0);
    EXPECT_EQ(get_doc_string("Fbar", "missing", &text), 0);
}

// ---- writing ----------------------------------------------------------------

TEST_F(FileTest, LineEndTranslation) {
    std::string longline(70000, 'z');
    struct Case { const char* text; int flags; int binary_mode; int add_newline; std::string out; const char* why; } cases[] = {
        {"a\nb\nabc", CRLF_FILE, 0, 1, "a\r\nb\r\nabc\r\n", "ADD_NEWLINE with CR LF"},
        {"a\nabc", 0, 0, 1, "a\nabc\n", "ADD_NEWLINE"},
        {"a\n", 0, 0, 1, "a\n", "an empty last line gets no newline"},
        {"a\nabc", BINARY_FILE | CRLF_FILE, 0, 1, "a\nabc", "binary: byte for byte, no newline added"},
        {"a\rb\n", REWRITE_LINE_ENDS | CRLF_FILE, 0, 0, "a\r\nb\r\n", "line-end rewriting, CR LF"},
        {"a\rb\n", REWRITE_LINE_ENDS, 0, 0, "a\nb\n", "line-end rewriting, LF"},
        {"a\nb\n", CRLF_FILE, 1, 0, "a\nb\n", "set_file_translation(1) writes without CR"},
    };
    for (const Case& c : cases) {
        set_buffer_text(c.text);
        CBuf->flags = c.flags;
        ADD_NEWLINE = c.add_newline;
        if (c.binary_mode) set_file_translation(1);
        ASSERT_GE(write_buffer("t"), 1) << c.why;
        EXPECT_EQ(slurp(path("t")), c.out) << c.why;
        EXPECT_EQ(Translation_Mode, 1) << c.why;
    }
    ADD_NEWLINE = 0;

    // A line longer than the output buffer keeps its CR right before its LF.
    set_buffer_text((longline + "\n" + longline).c_str());
    CBuf->flags = CRLF_FILE;
    ASSERT_EQ(write_buffer("t"), 1);
    EXPECT_TRUE(slurp(path("t")) == longline + "\r\n" + longline);
}

TEST_F(FileTest, RegionWrites) {
    set_buffer_text("one\nt|wo\nthr^ee\nfour");
    EXPECT_EQ(write_region_to_file("r"), 2);
    EXPECT_EQ(slurp(path("r")), "wo\nthr");
    EXPECT_EQ(dump_buffer(), "one\ntwo\nthr|ee\nfour");   // at the mark's former place; mark consumed

    set_buffer_text("a^b\nc|d\n");
    EXPECT_EQ(append_region_to_file("r"), 2);
    EXPECT_EQ(slurp(path("r")), "wo\nthrb\nc");
    EXPECT_EQ(dump_buffer(), "ab\nc|d\n");                // the point stays

    set_buffer_text("a|b");
    EXPECT_EQ(append_region_to_file("new"), -1);
    EXPECT_STREQ(Error_Message, "Set mark first.");
    EXPECT_EQ(slurp(path("new")), "");
    EXPECT_EQ(file_status("new"), 1);                      // created before the region was looked at
    clear_errors();
    EXPECT_EQ(write_region_to_file("none"), -1);
    EXPECT_EQ(file_status("none"), 0);                     // no mark: no file
    EXPECT_STREQ(Error_Message, "Set mark first.");
    clear_errors();

    set_buffer_text("^ab|");
    EXPECT_EQ(write_region_to_file("/nonexistent-dir/x"), -1);
    EXPECT_STREQ(Error_Message, "Unable to open /nonexistent-dir/x for writing.");
}

TEST_F(FileTest, WriteBufferNamesAndVisits) {
    set_buffer_text("text");
    mark_buffer_modified(1);
    EXPECT_EQ(write_buffer(""), 0);                       // a directory, and no file name
    EXPECT_STREQ(Error_Message, "Filename Required.");
    clear_errors();

    ASSERT_EQ(write_buffer("notes"), 1);
    EXPECT_STREQ(MESSAGE_BUFFER, ("Wrote 1 lines to " + dir + "/notes").c_str());
    EXPECT_STREQ(CBuf->name, "notes");
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
    EXPECT_TRUE(CBuf->flags & AUTOSAVE_FILE);
    EXPECT_EQ(CBuf->file_time, file_mod_time(path("notes").c_str()));

    // Into a directory: the buffer's own file name there, visited there.
    mox::mkdir(path("sub").c_str());
    ASSERT_EQ(write_buffer("sub/"), 1);
    EXPECT_EQ(slurp(path("sub/notes")), "text");
    EXPECT_EQ(std::string(CBuf->dir), dir + "/sub/");
    EXPECT_STREQ(CBuf->name, "notes");

    // A name another buffer bears makes the buffer's name unique.
    Buffer* mine = CBuf;
    Buffer* other = make_buffer();
    select_buffer(other);
    uniquely_name_buffer("taken");
    select_buffer(mine);
    ASSERT_EQ(write_buffer("taken"), 1);
    EXPECT_STREQ(CBuf->name, "taken<1>");
    delete_buffer(other);

    EXPECT_EQ(write_buffer("sub"), 0);                     // "sub" is a directory, not a file
    EXPECT_EQ(std::string(Error_Message), "Error writing file " + dir + "/sub");
    clear_errors();
    mox::mkdir(path("dir2").c_str());
    EXPECT_EQ(save_file_with_backup((dir + "/").c_str(), "dir2"), -1);
}

TEST_F(FileTest, KeepsPermissionsLinksAndHardLinks) {
    visit("perm", "x\n");
    chmod(path("perm").c_str(), 0754);
    ASSERT_EQ(write_buffer("perm"), 1);
    EXPECT_EQ(perm_of(path("perm")), 0754);

    spit(path("target"), "old\n");
    symlink("target", path("link").c_str());
    visit("link", "old\n");
    set_buffer_text("new\n");
    ASSERT_EQ(write_buffer("link"), 1);
    struct stat st;
    lstat(path("link").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(path("target")), "new\n");

    visit("h1", "old\n");
    link(path("h1").c_str(), path("h2").c_str());
    set_buffer_text("new text\n");
    ASSERT_EQ(write_buffer("h1"), 1);
    EXPECT_EQ(slurp(path("h1")), "new text\n");
    EXPECT_EQ(slurp(path("h2")), "new text\n");
}

// A write that fails for lack of room leaves the file as it was, reports the
// designed texts and keeps the buffer modified. The file-size limit of a
// child process stands in for a full disk.
TEST_F(FileTest, FailedWriteLeavesFileIntact) {
    for (const char* name : {"plain", "linked"}) {
        std::string old(3000, 'o');
        visit(name, old);
        if (std::string(name) == "linked") link(path(name).c_str(), path("linked2").c_str());
        set_buffer_text(std::string(200000, 'n').c_str());
        mark_buffer_modified(1);
        fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            struct rlimit rl = {16384, 16384};
            setrlimit(RLIMIT_FSIZE, &rl);
            int r = write_buffer(name);
            bool ok = r == 0 && std::string(Error_Message) == "Write Failed!" &&
                      (CBuf->flags & BUFFER_MODIFIED);
            bool closing = r == 0 && std::string(Error_Message) == "Error closing file.  File system may be full.";
            _exit(ok ? 0 : closing ? 1 : 2);
        }
        int st;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st)) << name;
        EXPECT_LE(WEXITSTATUS(st), 1) << name;
        EXPECT_EQ(slurp(path(name)), old) << name;
        EXPECT_EQ(system(("test $(ls -A '" + dir + "' | grep -c mox-save) -eq 0").c_str()), 0);
    }
}

// A read stopped by a lack of memory leaves a buffer that holds only part of
// the file: it is read only and never saved over the file.
TEST_F(FileTest, ReadCutShortIsNeverSavedOverItsFile) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit does not mix with the sanitizer";
#else
    std::string text;
    for (int i = 0; i < 10; i++) text += "line\n";
    text += std::string(96 << 20, 'x') + "\n";
    for (int i = 0; i < 10; i++) text += "line\n";
    spit(path("huge"), text);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Room for what the process has now and a little more, not for the line.
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) { if (fscanf(f, "%ld", &pages) != 1) pages = 0; fclose(f); }
        rlim_t limit = (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE) + (64 << 20);
        struct rlimit rl = {limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &rl) != 0) _exit(10);
        if (read_file("huge") != 1) _exit(11);
        if (std::string(Error_Message) != "Realloc Error.") _exit(12);
        if (!(CBuf->flags & READ_ONLY) || !CBuf->read_incomplete) _exit(13);
        clear_errors();
        CBuf->flags &= ~READ_ONLY;   // even when a script lifts the read-only flag
        if (write_buffer("huge") != 0) _exit(14);
        if (std::string(Error_Message) != "File not read completely: not saved over it.") _exit(15);
        clear_errors();
        if (write_buffer("part") != 1) _exit(16);   // under another name it may be saved
        _exit(0);
    }
    int st;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    struct stat fs;
    ASSERT_EQ(stat(path("huge").c_str(), &fs), 0);
    EXPECT_EQ((size_t)fs.st_size, text.size());
#endif
}

TEST_F(FileTest, Autosave) {
    visit("priv", "secret\n");
    chmod(path("priv").c_str(), 0600);
    set_buffer_text("changed secret\n");
    mark_buffer_modified(1);
    CBuf->hits = 5;
    autosave();
    EXPECT_EQ(CBuf->hits, 0);
    EXPECT_EQ(slurp(path("#priv")), "changed secret\n");
    EXPECT_EQ(perm_of(path("#priv")), 0600);              // not readable by others
    EXPECT_TRUE(CBuf->flags & BUFFER_MODIFIED);           // an autosave leaves it modified
    EXPECT_EQ(slurp(path("priv")), "secret\n");
    EXPECT_STREQ(MESSAGE_BUFFER, "autosaving...done");

    // A link planted at the autosave name is replaced, never followed.
    spit(path("victim"), "precious");
    unlink(path("#priv").c_str());
    symlink("victim", path("#priv").c_str());
    autosave();
    EXPECT_EQ(slurp(path("victim")), "precious");
    struct stat st;
    lstat(path("#priv").c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // Writing the file removes its autosave file.
    ASSERT_EQ(write_buffer("priv"), 1);
    EXPECT_EQ(file_status("#priv"), 0);

    // Not modified, or narrowed: only the counter is reset.
    CBuf->hits = 7;
    autosave();
    EXPECT_EQ(CBuf->hits, 0);
    EXPECT_EQ(file_status("#priv"), 0);

    // autosaveall: only buffers with a file name and changes counted.
    mark_buffer_modified(1);
    CBuf->hits = 0;
    autosaveall();
    EXPECT_EQ(file_status("#priv"), 0);
    CBuf->hits = 1;
    autosaveall();
    EXPECT_EQ(file_status("#priv"), 1);

    // Save without asking writes the file itself when autosave is off.
    set_buffer_text("saved\n");
    CBuf->flags = (CBuf->flags & ~AUTOSAVE_FILE) | SAVE_NO_ASK | BUFFER_MODIFIED;
    autosave();
    EXPECT_STREQ(Error_Message, "");
    EXPECT_EQ(slurp(path("priv")), "saved\n");
    EXPECT_FALSE(CBuf->flags & BUFFER_MODIFIED);
}

TEST_F(FileTest, DeleteAndRename) {
    spit(path("a"), "x");
    EXPECT_EQ(rename_file("a", "b"), 0);
    EXPECT_NE(rename_file("a", "b"), 0);
    EXPECT_EQ(delete_file("b"), 1);
    EXPECT_EQ(delete_file("b"), 0);
}

// The same on a really full file system: a small tmpfs, when this process
// may mount one.
TEST_F(FileTest, FullFileSystemLeavesFileIntact) {
    std::string small = path("small");
    mox::mkdir(small.c_str());
    if (system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { EXPECT_EQ(system(("umount '" + at + "'").c_str()), 0); }
    } unmount{small};
    struct Case { const char* name; bool linked; const char* error; } cases[] = {
        {"small/plain", false, "Write Failed!"},
        {"small/linked", true, "Error closing file.  File system may be full."},
    };
    for (const Case& c : cases) {
        std::string old(20000, 'o');
        visit(c.name, old);
        if (c.linked) link(path(c.name).c_str(), (path(c.name) + "2").c_str());
        set_buffer_text(std::string(100000, 'n').c_str());
        mark_buffer_modified(1);
        EXPECT_EQ(write_buffer(c.name), 0) << c.name;
        EXPECT_STREQ(Error_Message, c.error) << c.name;
        EXPECT_TRUE(CBuf->flags & BUFFER_MODIFIED) << c.name;
        EXPECT_TRUE(slurp(path(c.name)) == old) << c.name;
        clear_errors();
    }
    EXPECT_EQ(system(("ls -A '" + small + "' | grep -q mox-save").c_str()) != 0, true);
    // Still room for a small text: the write goes through.
    set_buffer_text("fits\n");
    EXPECT_EQ(write_buffer("small/linked"), 1);
    EXPECT_EQ(slurp(path("small/linked2")), "fits\n");
}

// Standard input ("*stdin*") is read through the stream reader: the handle
// stays open, the line-end flag follows what was read.
TEST_F(FileTest, StreamIntoBuffer) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "a\r\nb", 4), 4);
    close(fds[1]);
    set_buffer_text("");
    EXPECT_EQ(read_stream_into_buffer(fds[0]), 2);
    EXPECT_TRUE(CBuf->flags & CRLF_FILE);
    EXPECT_EQ(check_invariants(), "");
    text_bob();
    EXPECT_EQ(dump_buffer(), "|a\nb");
    EXPECT_EQ(fcntl(fds[0], F_GETFD), 0);   // still open
    close(fds[0]);
    Error_Code = 1;
    EXPECT_EQ(read_stream_into_buffer(fds[0]), -1);   // a pending error reads nothing
}

TEST_F(FileTest, ShellCommandsInSecureMode) {
    set_buffer_text("^ab|");
    {
        Scoped<int> secure(Secure_Mode, 1);
        EXPECT_EQ(run_shell_cmd("echo x"), -1);
        EXPECT_STREQ(Error_Message, "Access denied.");
        clear_errors();
        EXPECT_EQ(pipe_region("cat"), -1);
        EXPECT_STREQ(Error_Message, "Access denied.");
    }
    clear_errors();
    EXPECT_EQ(run_shell_cmd("printf 'x\\r\\ny'"), 0);
    EXPECT_EQ(dump_buffer(), "^abx\r\ny|");
}

// Running out of memory while a file is read or inserted, or a command's
// output is inserted: every failing allocation reaches the recovery point,
// the text store stays consistent, and no handle or child is left behind.
TEST_F(FileTest, AllocationFailuresLeakNothing) {
    spit(path("src"), "one\ntwo\n\nthree\nfour\n");
    auto open_fds = [] {
        std::string out;
        int n = 0;
        for (int fd = 0; fd < 1024; fd++)
            if (fcntl(fd, F_GETFD) != -1) n++;
        return n;
    };
    struct Step { const char* name; std::function<void()> run; } steps[] = {
        {"read_file", [] { read_file("src"); }},
        {"insert_file", [] { insert_file("src"); }},
        {"run_shell_cmd", [] { run_shell_cmd("cat src"); }},
    };
    auto reset = [this] {
        select_buffer(buf);
        set_buffer_text("a|b");
        for (Buffer* b = buf->next; b != buf;) {   // forget earlier visits
            Buffer* next = b->next;
            if (b->file[0] || !b->first_line) delete_buffer(b);
            b = next;
        }
        clear_errors();
    };
    for (const Step& s : steps) {
        reset();
        long before = Text_Alloc_Calls;
        s.run();
        long calls = Text_Alloc_Calls - before;
        int jumps = 0;
        for (long n = 1; n <= calls; n++) {
            reset();
            int fds = open_fds();
            text_alloc_fail_at((int)n);
            try {
                s.run();
            } catch (const RecoveryJump&) {
                jumps++;
                EXPECT_EQ(Error_Code, 1);
            }
            text_alloc_fail_at(0);
            if (!CBuf->first_line) select_buffer(buf);   // the recovery shows another buffer
            EXPECT_EQ(check_invariants(), "") << s.name << " " << n;
            EXPECT_EQ(open_fds(), fds) << s.name << " " << n;
            while (pop_spot()) {}
        }
        EXPECT_GE(jumps, 2) << s.name;
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);   // no child left unwaited
}
