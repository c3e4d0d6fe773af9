// Tests of the safe writer and backups (platform/files.h): a file is replaced
// only by complete new contents, links and attributes survive, and copy
// files never follow a planted link.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace mox;

namespace {

struct ScratchDir {
    std::string path;
    ScratchDir() {
        char t[] = "/tmp/mox-unit-XXXXXX";
        path = mkdtemp(t);
    }
    ~ScratchDir() {
        std::string cmd = "chmod -R u+w '" + path + "'; rm -rf '" + path + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string operator/(const char* name) const { return path + "/" + name; }
};

std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void spit(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
}

// Write `text` through the safe writer; the close's status.
int safe_write(const std::string& name, const std::string& text, int mode = OPEN_WRITE,
               const char* model = nullptr) {
    int h = sys_open(name.c_str(), mode, model);
    if (h < 0) return -2;
    if (sys_write(h, text.data(), (int)text.size()) != (int)text.size()) { sys_discard(h); return -3; }
    return sys_close(h);
}

int perm_of(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

int entries(const std::string& dir) {
    std::string cmd = "test $(ls -A '" + dir + "' | wc -l) -eq ";
    for (int n = 0; n < 20; n++)
        if (system((cmd + std::to_string(n)).c_str()) == 0) return n;
    return -1;
}

} // namespace

TEST(SafeWrite, ReplacesContentsKeepsPermissionBits) {
    ScratchDir d;
    std::string f = d / "f";
    spit(f, "old contents\n");
    chmod(f.c_str(), 0640);
    ASSERT_EQ(safe_write(f, "new\n"), 0);
    EXPECT_EQ(slurp(f), "new\n");
    EXPECT_EQ(perm_of(f), 0640);
    EXPECT_EQ(entries(d.path), 1);                // no temporary left behind
}

TEST(SafeWrite, NewFileGetsUmaskedMode) {
    ScratchDir d;
    mode_t old = umask(027);
    ASSERT_EQ(safe_write(d / "n", "x"), 0);
    umask(old);
    EXPECT_EQ(perm_of(d / "n"), 0640);
}

TEST(SafeWrite, DiscardLeavesFileAsItWas) {
    ScratchDir d;
    std::string f = d / "f";
    spit(f, "keep me");
    int h = sys_open(f.c_str(), OPEN_WRITE);
    ASSERT_GE(h, 0);
    sys_write(h, "partial", 7);
    sys_discard(h);
    EXPECT_EQ(slurp(f), "keep me");
    EXPECT_EQ(entries(d.path), 1);
}

TEST(SafeWrite, SymbolicLinkStaysALink) {
    ScratchDir d;
    mox::mkdir((d / "real").c_str());
    spit(d / "real/target", "old");
    ASSERT_EQ(symlink("real/target", (d / "link").c_str()), 0);
    ASSERT_EQ(safe_write(d / "link", "new text"), 0);
    struct stat st;
    ASSERT_EQ(lstat((d / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(slurp(d / "real/target"), "new text");
    EXPECT_EQ(entries(d / "real"), 1);            // the temporary lived beside the target

    // A dangling link: the target is created, the link stays.
    ASSERT_EQ(symlink("real/newfile", (d / "dangling").c_str()), 0);
    ASSERT_EQ(safe_write(d / "dangling", "created"), 0);
    EXPECT_EQ(slurp(d / "real/newfile"), "created");
    ASSERT_EQ(lstat((d / "dangling").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(SafeWrite, HardLinksSeeTheNewText) {
    ScratchDir d;
    spit(d / "a", "old old old old");
    ASSERT_EQ(link((d / "a").c_str(), (d / "b").c_str()), 0);
    ASSERT_EQ(safe_write(d / "a", "new"), 0);
    EXPECT_EQ(slurp(d / "a"), "new");
    EXPECT_EQ(slurp(d / "b"), "new");
    struct stat st;
    stat((d / "a").c_str(), &st);
    EXPECT_EQ(st.st_nlink, 2u);
    ASSERT_EQ(safe_write(d / "b", "longer than before, much longer"), 0);
    EXPECT_EQ(slurp(d / "a"), "longer than before, much longer");
}

TEST(SafeWrite, ExtendedAttributesSurvive) {
    ScratchDir d;
    std::string f = d / "f";
    spit(f, "x");
    if (setxattr(f.c_str(), "user.mox", "v1", 2, 0) != 0) GTEST_SKIP() << "no user xattrs here";
    ASSERT_EQ(safe_write(f, "y"), 0);
    char v[8] = {};
    EXPECT_EQ(getxattr(f.c_str(), "user.mox", v, sizeof v), 2);
    EXPECT_STREQ(v, "v1");
    std::string block = read_extended_attributes(f.c_str());
    spit(d / "g", "");
    write_extended_attributes((d / "g").c_str(), block);
    EXPECT_EQ(read_extended_attributes((d / "g").c_str()), block);
}

// A write that runs out of room (the file-size limit of a child process
// stands in for a full disk) must leave the file intact and fail.
TEST(SafeWrite, NoSpaceLeavesFileIntact) {
    ScratchDir d;
    for (bool hard_linked : {false, true}) {
        std::string f = d / (hard_linked ? "linked" : "plain");
        std::string old(5000, 'o');
        spit(f, old);
        if (hard_linked) link(f.c_str(), (f + "2").c_str());
        pid_t pid = fork();
        if (pid == 0) {
            struct rlimit rl = {8192, 8192};
            setrlimit(RLIMIT_FSIZE, &rl);
            int h = sys_open(f.c_str(), OPEN_WRITE);
            if (h < 0) _exit(10);
            std::string big(100000, 'n');
            int w = sys_write(h, big.data(), (int)big.size());
            if (w == (int)big.size()) _exit(sys_close(h) == 0 ? 11 : 12);
            sys_discard(h);
            _exit(13);
        }
        int st;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        EXPECT_TRUE(WEXITSTATUS(st) == 12 || WEXITSTATUS(st) == 13) << WEXITSTATUS(st);
        EXPECT_EQ(slurp(f), old) << (hard_linked ? "in place" : "temporary");
    }
}

TEST(SafeWrite, CopyFileNeverFollowsAPlantedLink) {
    ScratchDir d;
    spit(d / "victim", "precious");
    spit(d / "private", "secret");
    chmod((d / "private").c_str(), 0600);
    ASSERT_EQ(symlink("victim", (d / "#private").c_str()), 0);
    ASSERT_EQ(safe_write(d / "#private", "secret copy", OPEN_COPY, (d / "private").c_str()), 0);
    EXPECT_EQ(slurp(d / "victim"), "precious");
    struct stat st;
    ASSERT_EQ(lstat((d / "#private").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);          // not readable by others
    EXPECT_EQ(slurp(d / "#private"), "secret copy");

    // An old copy that is more open than the file does not lend its bits.
    chmod((d / "#private").c_str(), 0644);
    ASSERT_EQ(safe_write(d / "#private", "again", OPEN_COPY, (d / "private").c_str()), 0);
    EXPECT_EQ(perm_of(d / "#private"), 0600);
}

TEST(SafeWrite, BackupOfPlainFile) {
    ScratchDir d;
    std::string f = d / "f", b = d / "f~";
    spit(f, "version 1");
    chmod(f.c_str(), 0604);
    spit(b, "older backup");
    ASSERT_EQ(sys_make_backup(f.c_str(), b.c_str()), 0);
    EXPECT_EQ(slurp(b), "older backup");           // replaced only once the save is done
    ASSERT_EQ(safe_write(f, "version 2"), 0);      // not taken for a second name
    ASSERT_EQ(sys_keep_backup(), 0);
    EXPECT_EQ(slurp(f), "version 2");
    EXPECT_EQ(slurp(b), "version 1");
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(perm_of(b), 0604);

    // A failed write drops the new backup; the file and the older backup
    // are untouched and nothing else is left.
    ASSERT_EQ(sys_make_backup(f.c_str(), b.c_str()), 0);
    sys_drop_backup();
    EXPECT_EQ(slurp(f), "version 2");
    EXPECT_EQ(slurp(b), "version 1");
    EXPECT_EQ(entries(d.path), 2);
}

TEST(SafeWrite, BackupOfLinkIsACopy) {
    ScratchDir d;
    spit(d / "target", "v1");
    chmod((d / "target").c_str(), 0600);
    symlink("target", (d / "link").c_str());
    ASSERT_EQ(sys_make_backup((d / "link").c_str(), (d / "link~").c_str()), 0);
    ASSERT_EQ(safe_write(d / "link", "v2"), 0);
    ASSERT_EQ(sys_keep_backup(), 0);
    struct stat st;
    lstat((d / "link").c_str(), &st);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    lstat((d / "link~").c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(slurp(d / "link~"), "v1");
    EXPECT_EQ(slurp(d / "target"), "v2");

    // A link planted at the backup name is replaced, never followed.
    spit(d / "victim", "precious");
    unlink((d / "link~").c_str());
    symlink("victim", (d / "link~").c_str());
    ASSERT_EQ(sys_make_backup((d / "link").c_str(), (d / "link~").c_str()), 0);
    ASSERT_EQ(sys_keep_backup(), 0);
    EXPECT_EQ(slurp(d / "victim"), "precious");
    lstat((d / "link~").c_str(), &st);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// As an ordinary user (a child process that gives up root): a read-only file
// is refused even in a writable directory, and a writable file in a
// directory we may not write is rewritten in place.
TEST(SafeWrite, OrdinaryUserPermissions) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    ScratchDir d;
    chmod(d.path.c_str(), 0777);
    std::string ro = d / "readonly", locked = d / "locked", inside = d / "locked/f";
    spit(ro, "keep");
    chown(ro.c_str(), 65534, 65534);
    chmod(ro.c_str(), 0444);
    mox::mkdir(locked.c_str());
    chmod(locked.c_str(), 0755);
    spit(inside, "old text here");
    chown(inside.c_str(), 65534, 65534);
    struct stat before;
    stat(inside.c_str(), &before);
    std::string sticky = d / "sticky", shared = d / "sticky/shared";
    mox::mkdir(sticky.c_str());
    chmod(sticky.c_str(), 01777);
    spit(shared, "root's text");
    chmod(shared.c_str(), 0666);
    struct stat shared_before;
    stat(shared.c_str(), &shared_before);
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        if (sys_open(ro.c_str(), OPEN_WRITE) >= 0) _exit(11);
        if (safe_write(inside, "new") != 0) _exit(12);
        if (safe_write(shared, "everyone's") != 0) _exit(13);
        _exit(0);
    }
    int st;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(slurp(ro), "keep");
    EXPECT_EQ(slurp(inside), "new");
    struct stat after;
    stat(inside.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);       // the same file, rewritten in place
    EXPECT_EQ(slurp(shared), "everyone's");       // another's file in a sticky directory
    stat(shared.c_str(), &after);
    EXPECT_EQ(after.st_ino, shared_before.st_ino);
}

namespace {

// Runs `body` in a child process as the ordinary user 65534 (needs root);
// true when it exited with status 0.
bool as_other_user(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(body());
    }
    int st;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// An access ACL granting `uid` read access, in the kernel's xattr form.
std::string acl_with_reader(uint32_t uid) {
    struct Entry { uint16_t tag, perm; uint32_t id; };
    const Entry entries[] = {{0x01, 6, ~0u}, {0x02, 4, uid}, {0x04, 0, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
    uint32_t version = 2;
    std::string acl((const char*)&version, 4);
    acl.append((const char*)entries, sizeof entries);
    return acl;
}

std::string acl_of(const std::string& name) {
    char v[256];
    ssize_t n = getxattr(name.c_str(), "system.posix_acl_access", v, sizeof v);
    return n > 0 ? std::string(v, (size_t)n) : std::string();
}

} // namespace

// A file with an access ACL keeps it, and its group gains nothing.
TEST(SafeWrite, AccessAclKept) {
    ScratchDir d;
    std::string f = d / "f";
    spit(f, "secret");
    chmod(f.c_str(), 0600);
    std::string acl = acl_with_reader(65534);
    if (setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "no POSIX ACLs here";
    int mode = perm_of(f);   // the group bits show the ACL's mask
    ASSERT_EQ(safe_write(f, "new secret"), 0);
    EXPECT_EQ(slurp(f), "new secret");
    EXPECT_EQ(acl_of(f), acl);
    EXPECT_EQ(perm_of(f), mode);
}

// What a new file in the file's place could not have (another user's
// ownership) makes the save rewrite the file itself.
TEST(SafeWrite, ForeignOwnerKeptByOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    ScratchDir d;
    chmod(d.path.c_str(), 0777);
    std::string f = d / "theirs";
    spit(f, "root's text");
    chmod(f.c_str(), 0666);
    ASSERT_TRUE(as_other_user([&] { return safe_write(f, "changed by nobody"); }));
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_EQ(slurp(f), "changed by nobody");
}

// In a sticky directory another user's file is rewritten in place, so its
// backup must be a copy: a second name would show the new text.
TEST(SafeWrite, BackupBeforeInPlaceRewriteIsACopy) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    ScratchDir d;
    chmod(d.path.c_str(), 01777);
    std::string f = d / "f", b = d / "f.bak";
    spit(f, "old text");
    chmod(f.c_str(), 0666);
    ASSERT_TRUE(as_other_user([&] {
        if (sys_make_backup(f.c_str(), b.c_str()) != 0) return 1;
        if (safe_write(f, "new text") != 0) return 2;
        return sys_keep_backup() == 0 ? 0 : 3;
    }));
    EXPECT_EQ(slurp(f), "new text");
    EXPECT_EQ(slurp(b), "old text");
}

// Temporaries that a killed writer left beside a file go with the next save
// of that file; those of a writer still running stay.
TEST(SafeWrite, StaleTemporariesSwept) {
    ScratchDir d;
    std::string f = d / "f";
    spit(f, "x");
    ASSERT_EQ(safe_write(f, "y"), 0);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    // Names as the writer makes them: the prefix of this file's name, then the pid.
    int h = sys_open(f.c_str(), OPEN_WRITE);
    ASSERT_GE(h, 0);
    std::string prefix;
    FILE* ls = popen(("ls -A '" + d.path + "' | grep mox-save").c_str(), "r");
    char line[256] = {};
    ASSERT_TRUE(fgets(line, sizeof line, ls));
    pclose(ls);
    sys_discard(h);
    prefix = std::string(line).substr(0, std::string(".mox-save-12345678-").size());
    std::string stale = d / (prefix + std::to_string(dead) + "-0000abcd").c_str();
    std::string live = d / (prefix + std::to_string(getppid()) + "-0000abcd").c_str();
    spit(stale, std::string(1000, 's'));
    spit(live, "in progress");
    ASSERT_EQ(safe_write(f, "z"), 0);
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(access(live.c_str(), F_OK), 0);
    EXPECT_EQ(slurp(f), "z");
}

// A rewrite in place keeps a private copy of the old text on disk until the
// new text is there: a writer killed half way leaves it behind; one that
// finishes removes it.
TEST(SafeWrite, InPlaceRewriteKeepsRecoveryCopy) {
    ScratchDir d;
    std::string f = d / "big", state = d / "state";
    std::string old_text(64 << 20, 'o');
    spit(f, old_text);
    ASSERT_EQ(link(f.c_str(), (d / "other-name").c_str()), 0);   // so it is rewritten in place
    std::string new_text(64 << 20, 'n');
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        int h = sys_open(f.c_str(), OPEN_WRITE);
        if (h < 0 || sys_write(h, new_text.data(), (int)new_text.size()) != (int)new_text.size()) _exit(1);
        (void)!write(fds[1], "x", 1);
        _exit(sys_close(h) == 0 ? 0 : 2);
    }
    close(fds[1]);
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    close(fds[0]);
    // Wait for the first new byte, then kill the writer outright (unless it
    // has finished by then).
    int fd = open(f.c_str(), O_RDONLY);
    char first = 'o';
    int st = 0;
    bool done = false;
    for (int i = 0; i < 6000000 && first == 'o' && !done; i++) {
        if (pread(fd, &first, 1, 0) != 1) break;
        if (i % 64 == 0) done = waitpid(pid, &st, WNOHANG) == pid;
    }
    close(fd);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    std::string copies = state + "/mox";
    if (WIFEXITED(st)) {
        // It finished before it could be stopped: no copy is left.
        EXPECT_EQ(WEXITSTATUS(st), 0);
        EXPECT_EQ(entries(copies), 0);
        EXPECT_EQ(slurp(f), new_text);
        return;
    }
    ASSERT_EQ(entries(copies), 1);
    FILE* ls = popen(("ls '" + copies + "'").c_str(), "r");
    char name[256] = {};
    ASSERT_TRUE(fgets(name, sizeof name, ls));
    pclose(ls);
    name[strcspn(name, "\n")] = 0;
    std::string copy = copies + "/" + name;
    EXPECT_EQ(perm_of(copy), 0600);
    EXPECT_TRUE(slurp(copy) == old_text) << "the recovery copy holds the old text";
}
