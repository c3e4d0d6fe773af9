// Tests of file names, directories, listings and commands (platform/files.h,
// platform/process.h).
#include "platform/files.h"
#include "platform/process.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace mox;

namespace {

// A scratch directory made current for one test.
struct ScratchDir {
    // The made directory; the destructor removes it.
    std::string path;
    // The directory that was current before, returned to before removal.
    std::string old_cwd;
    ScratchDir() {
        // mkdtemp fills in the X characters in place, so the template must be a writable array.
        char t[] = "/tmp/mox-unit-XXXXXX";
        path = mkdtemp(t);
        old_cwd = get_cwd();
        EXPECT_EQ(chdir(path.c_str()), 0);
    }
    ~ScratchDir() {
        // The old directory is made current before the scratch one is removed beneath it.
        EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        // The path is quoted for the shell because system runs the command through it.
        std::string cmd = "rm -rf '" + path + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
};

// Both code and message are cleared, so a later check of Error_Message sees only what the next
// call set.
void reset_errors() {
    Error_Code = 0;
    Error_Message[0] = 0;
}

// Reads the whole file as bytes; a missing file gives an empty string, since both iterators are at
// the end at once.
std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FileNames, ExpandFilename) {
    ScratchDir dir;   // the current directory is X below
    // get_cwd ends in a slash, so X + "b" is a full name.
    std::string X = get_cwd();
    // HOME ends in a slash here; the first case shows that slash is dropped before "/src" is
    // added.
    setenv("HOME", "/home/u/", 1);
    struct Case { const char* in; std::string out; const char* why; } cases[] = {
        {"~/src", "/home/u/src", "tilde: HOME with its trailing slash dropped"},
        {"a/../b", X + "b", "relative name, dot-dot removes the component before"},
        {"a/./b", X + "a/b", "dot component removed"},
        {"/x/y//etc/passwd", "/etc/passwd", "double slash restarts the name"},
        {"/x/~/y", "/home/u/y", "tilde after a slash restarts at HOME"},
        {"x~/y", X + "x~/y", "tilde inside a word is ordinary"},
        {"~/a//b", "/b", "the last restart wins"},
        {"a//~/b", "/home/u/b", "the last restart wins (tilde)"},
        {"/../../a", "/a", "never above the root"},
        {"/a/b/..", "/a/b/..", "a final dot-dot stays"},
        {"/a/b/.", "/a/b/.", "a final dot stays"},
        {"c:foo", X + "c:foo", "a colon is an ordinary character"},
        {"/a/...//b", "/b", "three dots are a name"},
        {"", X, "empty name is the current directory"},
    };
    // The why text is printed only when a case fails.
    for (const Case& c : cases) EXPECT_EQ(expand_filename(c.in), c.out) << c.why;

    // With HOME unset or set to "/", "~/src" expands to "/src".
    unsetenv("HOME");
    EXPECT_STREQ(expand_filename("~/src"), "/src");
    setenv("HOME", "/", 1);
    EXPECT_STREQ(expand_filename("~/src"), "/src");
}

// A slash and 400 letters make 401 characters; the result is cut to 255.
TEST(FileNames, ExpandIsBoundedTo255) {
    std::string longname = "/" + std::string(400, 'a');
    EXPECT_EQ(strlen(expand_filename(longname.c_str())), 255u);
}

TEST(FileNames, ExtractAndFixup) {
    EXPECT_STREQ(extract_filename("/a/b/c.txt"), "c.txt");
    EXPECT_STREQ(extract_filename("c.txt"), "c.txt");
    // Only "/" separates names, so a backslash name comes back whole and "/a/" gives an empty
    // name.
    EXPECT_STREQ(extract_filename("a\\b"), "a\\b");   // only "/" separates
    EXPECT_STREQ(extract_filename("/a/"), "");
    // One trailing slash is dropped, except from "/" alone; "/a//" keeps one slash.
    EXPECT_STREQ(msdos_fixup_dirspec("/a/b/"), "/a/b");
    EXPECT_STREQ(msdos_fixup_dirspec("/a/b"), "/a/b");
    EXPECT_STREQ(msdos_fixup_dirspec("/"), "/");
    EXPECT_STREQ(msdos_fixup_dirspec(""), "");
    EXPECT_STREQ(msdos_fixup_dirspec("/a//"), "/a/");   // only one is removed
    EXPECT_EQ(IsHPFSFileSystem("/"), 1);
}

TEST(FileNames, Directories) {
    ScratchDir dir;
    // mkdir and rmdir return 1 on success and 0 on failure, while change_default_dir returns 0 or
    // -1.
    EXPECT_EQ(mox::mkdir("sub/"), 1);          // the trailing slash is dropped
    EXPECT_EQ(mox::mkdir("sub"), 0);           // exists already
    EXPECT_EQ(sys_file_status("sub", nullptr), FS_DIR);
    EXPECT_EQ(change_default_dir("sub/"), 0);
    // After the change, get_cwd ends in "/sub/".
    EXPECT_EQ(std::string(get_cwd()), dir.path + "/sub/");
    EXPECT_EQ(change_default_dir(".."), 0);
    EXPECT_EQ(change_default_dir("nowhere"), -1);
    EXPECT_EQ(mox::rmdir("sub/"), 1);
    EXPECT_EQ(mox::rmdir("sub"), 0);
}

TEST(FileNames, FileStatusKinds) {
    ScratchDir dir;
    std::ofstream("f") << "x";
    EXPECT_EQ(sys_file_status("f", nullptr), FS_FILE);
    EXPECT_EQ(sys_file_status("missing", nullptr), FS_MISSING);
    // A name that goes through a regular file reports FS_NOTDIR, not FS_MISSING.
    EXPECT_EQ(sys_file_status("f/x", nullptr), FS_NOTDIR);
    EXPECT_EQ(sys_file_status("/", nullptr), FS_DIR);
    int perm = 0;
    chmod("f", 0640);
    // The second argument receives the permission bits, 0640 here.
    sys_file_status("f", &perm);
    EXPECT_EQ(perm, 0640);
    // A missing file gives modification time 0.
    EXPECT_GT(file_mod_time("f"), 0);
    EXPECT_EQ(file_mod_time("missing"), 0);
}

TEST(FileNames, Listing) {
    ScratchDir dir;
    std::ofstream("foo.c") << "";
    std::ofstream("foo") << "";
    std::ofstream("bar.h") << "";
    mox::mkdir("fdir");
    // Each match: the file part, or the full name for a directory.
    auto list = [](const char* pattern) {
        std::string all;
        // find_first_file and find_next_file write each match into buf, so the pattern is copied
        // into a writable buffer first.
        char buf[256];
        strcpy(buf, pattern);
        for (int r = find_first_file(buf); r; r = find_next_file(buf)) {
            // A match ending in "/" is a directory and is kept whole; a file keeps only its last
            // part.
            bool is_dir = buf[strlen(buf) - 1] == '/';
            all += std::string(is_dir ? buf : extract_filename(buf)) + " ";
        }
        return all;
    };
    // Matches come sorted: fdir/, foo, foo.c.
    EXPECT_EQ(list("f"), dir.path + "/fdir/ foo foo.c ");    // no dot: every name it begins
    EXPECT_EQ(list("foo."), "foo.c ");                        // a dot: "*" appended
    EXPECT_EQ(list("*.h"), "bar.h ");                         // a star: used as it is
    EXPECT_EQ(list("zz"), "");
    char buf[256];
    // A pattern ending in "/" lists that directory; the first full name is bar.h, first in order.
    snprintf(buf, sizeof buf, "%s/", dir.path.c_str());
    ASSERT_EQ(find_first_file(buf), 1);
    EXPECT_EQ(std::string(buf), dir.path + "/bar.h");         // full names, sorted
}

TEST(Commands, ParseCommand) {
    // ">out" is dropped whole (its "out" is lost) and "file" is the target.
    ParsedCommand pc = parse_command("  ! ls -l >out file 2> err x");
    // A leading "!" sets direct mode; the words leave out every redirection and its target.
    EXPECT_TRUE(pc.direct);
    ASSERT_EQ(pc.words.size(), 3u);
    EXPECT_EQ(pc.words[0], "ls");
    EXPECT_EQ(pc.words[1], "-l");
    EXPECT_EQ(pc.words[2], "x");
    ASSERT_EQ(pc.redirects.size(), 2u);
    // which is 1 for ">" or "1>", 2 for "2>" and 3 for "&>".
    EXPECT_EQ(pc.redirects[0].which, 1);
    EXPECT_EQ(pc.redirects[0].target, "file");
    EXPECT_EQ(pc.redirects[1].which, 2);
    EXPECT_EQ(pc.redirects[1].target, "err");

    pc = parse_command("!cat a &> both");
    ASSERT_EQ(pc.redirects.size(), 1u);
    EXPECT_EQ(pc.redirects[0].which, 3);
    pc = parse_command("!cat a 1> o");
    EXPECT_EQ(pc.redirects[0].which, 1);

    pc = parse_command("! ls | wc");
    EXPECT_FALSE(pc.direct);                 // "|" cancels the direct mode
    // text holds the command without the "!" and the leading spaces.
    EXPECT_EQ(pc.text, "ls | wc");
    pc = parse_command("  echo hi");
    EXPECT_FALSE(pc.direct);
    EXPECT_EQ(pc.text, "echo hi");
    pc = parse_command("!echo >");
    // A ">" at the end with no target name sets missing_target.
    EXPECT_EQ(pc.missing_target, 1);
}

TEST(Commands, RunCommand) {
    ScratchDir dir;
    reset_errors();
    // run_command returns the exit status, 3 here, and -1 with a message when a direct command or
    // one of its redirections fails.
    EXPECT_EQ(run_command("exit 3"), 3);
    // Without "!" the shell handles the redirection; with "!" the direct run opens d.txt itself.
    EXPECT_EQ(run_command("echo hi > out.txt"), 0);           // the shell redirects
    EXPECT_EQ(slurp("out.txt"), "hi\n");
    EXPECT_EQ(run_command("!echo direct words > d.txt"), 0);  // direct, with redirection
    EXPECT_EQ(slurp("d.txt"), "direct words\n");
    EXPECT_EQ(run_command("!sh -c 'echo' &> both.txt"), 0);
    EXPECT_EQ(Error_Code, 0);

    EXPECT_EQ(run_command("!no-such-program-here x"), -1);
    EXPECT_STREQ(Error_Message, "Command not found.");
    reset_errors();
    EXPECT_EQ(run_command("!echo x > /no/such/dir/f"), -1);
    EXPECT_STREQ(Error_Message, "Unable to redirect stdout!");
    reset_errors();
    EXPECT_EQ(run_command("!echo x 2> /no/such/dir/f"), -1);
    EXPECT_STREQ(Error_Message, "Unable to redirect stderr!");
    reset_errors();
}

TEST(Commands, Pipes) {
    Process p;
    ASSERT_TRUE(open_process("printf 'a\\nb'; exit 4", 'r', &p));
    char buf[16];
    std::string got;
    // The loop reads the child's output until read returns 0 or less.
    for (int n; (n = (int)read(p.fd, buf, sizeof buf)) > 0;) got.append(buf, (size_t)n);
    EXPECT_EQ(got, "a\nb");
    // close_process returns the child's exit status, 4 here.
    EXPECT_EQ(close_process(&p), 4);

    ScratchDir dir;
    // With 'w', p.fd feeds the child's input; cat ends, and close_process returns 0, only once
    // that input is closed.
    ASSERT_TRUE(open_process("cat > piped.txt", 'w', &p));
    EXPECT_EQ(write(p.fd, "xyz", 3), 3);
    EXPECT_EQ(close_process(&p), 0);
    EXPECT_EQ(slurp("piped.txt"), "xyz");
}

TEST(Commands, SmallServices) {
    // The time text is 24 characters long.
    EXPECT_EQ(strlen(sys_time()), 24u);
    // With n = 1 the result is 0 for seeds -1, 0 and 5.
    for (int seed : {-1, 0, 5}) EXPECT_EQ(sys_random(seed, 1), 0);   // n = 1 always gives 0
    int a = sys_random(42, 1000);
    int b = sys_random(0, 1000);
    // Giving the same seed again, 42 or 0, repeats the first value it gave.
    EXPECT_EQ(sys_random(42, 1000), a);      // the same seed repeats the sequence
    EXPECT_EQ(sys_random(0, 1000), b);
    EXPECT_EQ(sys_getpid(), (int)getpid());
}
