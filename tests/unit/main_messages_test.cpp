// message, error and the fatal exit; the library search.
#include "text_fixture.h"

#include "main/library.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace mox {
namespace {

// An empty or null text is stored as a single blank. A 400-character text is cut to 255
// characters.
TEST_F(TextTest, MessageStoresABlankForAnEmptyText) {
    message("");
    EXPECT_STREQ(MESSAGE_BUFFER, " ");
    message(nullptr);
    EXPECT_STREQ(MESSAGE_BUFFER, " ");
    std::string long_text(400, 'm');
    message(long_text.c_str());
    EXPECT_EQ(strlen(MESSAGE_BUFFER), 255u);
}

// A second error call leaves the first message in place, and it also leaves alone a code that was
// set in between.
TEST_F(TextTest, TheFirstErrorStays) {
    error("first");
    Error_Code = 7; // say the interpreter set its own code meanwhile
    error("second");
    EXPECT_STREQ(Error_Message, "first");
    EXPECT_EQ(Error_Code, 7);
}

// EXPECT_EXIT runs the block in a child and matches all of its stderr. That is the pending error
// message, then a bell and carriage return, the fatal line with the program's name and version,
// and the message once more, ending with exit code 255.
TEST(FatalExit, BatchWritesTheMessageWithoutDump) {
    EXPECT_EXIT(
        {
            BATCH = 1;
            Error_Message[0] = 0;
            error("what went wrong");
            exit_error("Batch End with no exit");
        },
        ::testing::ExitedWithCode(255),
        "^what went wrong\n\a\rMOX \\(0\\.F97\\.13\\): Fatal Error: Batch End with no exit\nwhat went wrong\n$");
}

// In interactive mode the fatal line is followed by a state dump. The pattern only requires the
// dump to begin at CBuf and to reach Max_LineNum.
TEST(FatalExit, InteractiveAddsTheStateDump) {
    ensure_scratch();
    EXPECT_EXIT(
        {
            BATCH = 0;
            Error_Message[0] = 0;
            exit_error("main: Fatal Error");
        },
        ::testing::ExitedWithCode(255), "Fatal Error: main: Fatal Error\nCBuf: .*Max_LineNum: ");
}

// ---- library search --------------------------------------------------------

struct LibraryTest : ::testing::Test {
    // A fresh temporary root for each test, with subdirectories a and b; TearDown removes it.
    std::string dir;
    // Saved copy of the global search list, because tests overwrite MOX_LIBRARY. 256 bytes are
    // copied in each direction.
    char saved_library[256];
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char tmpl[] = "/tmp/mox-lib.XXXXXX";
        dir = mkdtemp(tmpl);
        mkdir((dir + "/a").c_str(), 0755);
        mkdir((dir + "/b").c_str(), 0755);
        memcpy(saved_library, MOX_LIBRARY, sizeof saved_library);
        BATCH = 2; // no "loading" messages
    }
    void TearDown() override {
        memcpy(MOX_LIBRARY, saved_library, sizeof saved_library);
        BATCH = 0;
        std::string cmd = "rm -rf '" + dir + "'";
        // The empty branch only consumes the exit status of the removal; it is not checked.
        if (system(cmd.c_str())) {}
    }
    // Writes the file's own name as its content. A nonzero mtime then sets both access and
    // modification times, so a test can make a compiled file older or newer than its source.
    void write(const std::string& name, time_t mtime = 0) {
        std::ofstream(dir + "/" + name) << name << "\n";
        if (mtime) {
            struct utimbuf t{mtime, mtime};
            utime((dir + "/" + name).c_str(), &t);
        }
    }
    // Opens name and returns the path opened ("" for none).
    std::string open(const char* name) {
        // The path is copied out of the handle before close_library_file releases it.
        Library_File* f = open_library_file(name);
        if (!f) return "";
        std::string p = f->path;
        close_library_file(f);
        return p;
    }
    // snprintf stops at MOX_LIBRARY's size and always terminates the list.
    void set_list(const std::string& list) { snprintf(MOX_LIBRARY, sizeof MOX_LIBRARY, "%s", list.c_str()); }
};

TEST_F(LibraryTest, SearchOrderAndExtensions) {
    set_list(dir + "/a," + dir + "/b");
    write("b/site.qw");
    EXPECT_EQ(open("site"), dir + "/b/site.qw") << "later directories are searched too";
    write("a/site.qw");
    EXPECT_EQ(open("site"), dir + "/a/site.qw") << "the first directory wins";
    // 1000 seconds after the epoch is older than the .qw just written, so the source is chosen. A
    // time 100 seconds ahead of now is newer, so the .qwc wins.
    write("a/site.qwc", 1000);
    EXPECT_EQ(open("site"), dir + "/a/site.qw") << "an older compiled file is ignored";
    write("a/site.qwc", time(nullptr) + 100);
    EXPECT_EQ(open("site"), dir + "/a/site.qwc") << "a newer compiled file is used";
    write("b/other.txt");
    EXPECT_EQ(open("other.txt"), dir + "/b/other.txt") << "a name with an extension is taken as is";
    EXPECT_EQ(open("missing"), "");
}

// The empty element between the two commas stops the search before b, so b/only.qw is not found.
// Elements that end in a slash still yield dir/b/only.qw.
TEST_F(LibraryTest, AnEmptyElementEndsTheSearch) {
    write("b/only.qw");
    set_list(dir + "/a,," + dir + "/b");
    EXPECT_EQ(open("only"), "");
    set_list(dir + "/a/," + dir + "/b/");
    EXPECT_EQ(open("only"), dir + "/b/only.qw") << "a trailing separator is not doubled";
}

// A name starting with "./" is opened from the working directory even when the library list is
// empty. The result is stored and the old directory restored before the result is checked.
TEST_F(LibraryTest, DotNamesNeedNoLibrary) {
    write("a/local.qw");
    MOX_LIBRARY[0] = 0;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir((dir + "/a").c_str()), 0);
    std::string got = open("./local");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(got, dir + "/a/local.qw");
}

// With an empty list and a name without "./", opening exits with 255 and asks for MOX_ROOT.
TEST_F(LibraryTest, NoLibraryIsFatal) {
    MOX_LIBRARY[0] = 0;
    EXPECT_EXIT(open_library_file("site"), ::testing::ExitedWithCode(255),
                "Fatal Error: MOX_ROOT environment variable needs set\\.");
}

} // namespace
} // namespace mox
