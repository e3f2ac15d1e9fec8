/*
 * Runs the file helpers against real temporary folders and checks results, file contents and what
 * is left lying around. Failures are provoked with real obstacles: a folder in the target's place,
 * a file size limit, a pipe, a looping link. Most tests end by listing the folder or reading old
 * files again, because a failed or careful operation must also leave its neighbours untouched. The
 * path test changes environment variables in nested blocks, one block for each way of finding a
 * folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "engine/io/files.h"
#include "engine/io/paths.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Nothing but the target itself may be left in the folder (no stray temporary files).
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> all = io::list_files(dir);
    for (auto& d : io::list_dirs(dir)) all.push_back(d + "/");
    return all;
}
}  // namespace

TEST(Files, AtomicWriteReplacesAndMakesFolders) {
    TempDir tmp;
    fs::path file = tmp / "a/b/save.json";
    ASSERT_TRUE(io::write_file_atomic(file, "first"));
    // The length is given because the text holds a zero byte; without it the string would end
    // after "se".
    ASSERT_TRUE(io::write_file_atomic(file, std::string("se\0cond", 7)));
    EXPECT_EQ(io::read_file(file), std::string("se\0cond", 7));
    EXPECT_EQ(entries(tmp / "a/b"), std::vector<std::string>{"save.json"});
    ASSERT_TRUE(io::write_file_atomic(file, ""));
    // An empty file reads as an empty string, which differs from the nullopt of a failed read.
    EXPECT_EQ(io::read_file(file), "");
}

TEST(Files, FailedWriteKeepsTheOldFile) {
    TempDir tmp;
    // The rename cannot replace a folder: the folder and what it holds stay.
    fs::path dir_target = tmp.write("blocked/inside.txt", "keep").parent_path();
    EXPECT_FALSE(io::write_file_atomic(dir_target, "new"));
    EXPECT_EQ(io::read_file(dir_target / "inside.txt"), "keep");
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"blocked/"});

    // The data cannot be written (file size limit, which binds root too): the old file stays.
    fs::path file = tmp.write("save.json", "old contents");
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Once ignored, the
    // write fails with an error that the code can report.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered, so it can be raised again afterwards. 64 bytes are far fewer
    // than the 4096 written below.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the handler are restored, since both
    // apply to the whole process.
    bool wrote = io::write_file_atomic(file, std::string(4096, 'x'));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(io::read_file(file), "old contents");
    EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"save.json", "blocked/"}));

    // A parent that is a file cannot become a folder.
    EXPECT_FALSE(io::write_file_atomic(tmp / "save.json/x", "y"));
    EXPECT_EQ(io::read_file(file), "old contents");
}

TEST(Files, ReadsAndMoves) {
    TempDir tmp;
    EXPECT_EQ(io::read_file(tmp / "missing"), std::nullopt);
    EXPECT_EQ(io::read_file(tmp.path()), std::nullopt);  // a folder is not a file
    fs::path a = tmp.write("a.txt", "A"), b = tmp.write("b.txt", "B");
    // The target exists and is replaced; the second call below fails because the source is gone.
    EXPECT_TRUE(io::move_file(a, b));
    EXPECT_FALSE(io::exists(a));
    EXPECT_EQ(io::read_file(b), "A");
    EXPECT_FALSE(io::move_file(a, b));
    EXPECT_TRUE(io::remove_file(b));
    EXPECT_TRUE(io::remove_file(b));  // already gone counts as gone
    EXPECT_TRUE(io::make_dirs(tmp / "x/y/z"));
    EXPECT_TRUE(io::is_dir(tmp / "x/y"));
    EXPECT_FALSE(io::make_dirs(tmp.write("f", "") / "sub"));
}

TEST(Files, CheckedReadsTakeOnlyRegularFilesWithinTheLimit) {
    TempDir tmp;
    tmp.write("five.txt", "12345");
    ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0644), 0);  // no writer: a blocking open would hang
    // The link points to itself, so resolving it fails with an error that is neither "missing" nor
    // "not regular".
    std::filesystem::create_symlink("loop", tmp / "loop");
    io::make_dirs(tmp / "folder");
    struct Case {
        const char* name;
        size_t limit;
        std::optional<std::string> text;
        io::ReadError error;
    };
    // The limit is inclusive: five bytes pass with 5 and fail with 4. A path that goes through a
    // file, as in "five.txt/x", counts as missing.
    const std::vector<Case> cases = {
        {"five.txt", 5, "12345", io::ReadError::None},
        {"five.txt", 4, std::nullopt, io::ReadError::TooLarge},
        {"missing", 5, std::nullopt, io::ReadError::Missing},
        {"five.txt/x", 5, std::nullopt, io::ReadError::Missing},
        {"fifo", 5, std::nullopt, io::ReadError::NotRegular},
        {"folder", 5, std::nullopt, io::ReadError::NotRegular},
        {"loop", 5, std::nullopt, io::ReadError::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::FileRead r = io::read_file_checked(tmp / c.name, c.limit);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.error, c.error);
    }
    // The plain read must not wait for a writer either.
    EXPECT_EQ(io::read_file(tmp / "fifo"), std::nullopt);
}

TEST(Files, MovingToAFreeNameNeverReplacesAnything) {
    TempDir tmp;
    tmp.write("x.bad", "older");
    tmp.write("x.bad-3/inside", "a folder");
    // Files moved in earlier rounds stay and keep their names taken: the first gets -2, the next
    // skips -2 and the folder -3 and gets -4, the last gets -5. Each file holds its expected name
    // as text, so a mix-up would show.
    for (const char* expect : {"x.bad-2", "x.bad-4", "x.bad-5"}) {
        fs::path from = tmp.write("x", expect);
        std::optional<fs::path> to = io::move_to_free_name(from, tmp / "x.bad");
        ASSERT_TRUE(to.has_value());
        EXPECT_EQ(to->filename(), expect);
        EXPECT_FALSE(io::exists(from));
        EXPECT_EQ(io::read_file(*to), expect);
    }
    EXPECT_EQ(io::read_file(tmp / "x.bad"), "older");
    EXPECT_EQ(io::read_file(tmp / "x.bad-3/inside"), "a folder");
    EXPECT_EQ(io::move_to_free_name(tmp / "missing", tmp / "y"), std::nullopt);
}

TEST(Files, StaleTemporariesOfAtomicWritesAreRemovedAndNothingElse) {
    TempDir tmp;
    // Well past the 60 s limit used below, so for the names in both lists only the pattern
    // decides.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const std::vector<std::string> stale = {"grivvy_save.json.tmp-0123456789ab",
                                            "notes.txt.tmp-ffffffffffff"};
    const std::vector<std::string> kept = {
        "grivvy_save.json",
        "grivvy_save.json.tmp-0123456789",     // too few digits
        "grivvy_save.json.tmp-0123456789AB",   // not ours: upper case
        "grivvy_save.json.tmp-0123456789abc",  // too many
        "grivvy_save.json.tmp-0123456789ag",
        ".tmp-0123456789ab",  // no target name
    };
    for (const std::string& name : stale) fs::last_write_time(tmp.write(name, "x"), old_time);
    for (const std::string& name : kept) fs::last_write_time(tmp.write(name, "x"), old_time);
    // The name fits the pattern, but the file is new and so younger than the limit.
    tmp.write("young.json.tmp-aaaaaaaaaaaa", "a write still running");
    io::make_dirs(tmp / "dir.tmp-bbbbbbbbbbbb");
    // Set after the folder is made, so that name and age both fit and only being a folder protects
    // it.
    fs::last_write_time(tmp / "dir.tmp-bbbbbbbbbbbb", old_time);

    EXPECT_EQ(io::remove_stale_temporaries(tmp.path(), std::chrono::seconds(60)), 2);
    std::vector<std::string> want = kept;
    want.push_back("young.json.tmp-aaaaaaaaaaaa");
    // The listing comes back sorted, and the kept names are not written in that order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(io::list_files(tmp.path()), want);
    EXPECT_TRUE(io::is_dir(tmp / "dir.tmp-bbbbbbbbbbbb"));
    EXPECT_EQ(io::remove_stale_temporaries(tmp / "missing", std::chrono::seconds(0)), 0);
}

TEST(Files, ListingsAreInCodePointOrder) {
    TempDir tmp;
    // "\xc3\xa9" is a UTF-8 letter outside ASCII, so its bytes sort after the plain letters. Names
    // compare as text, which puts "10" before "9".
    for (const char* name : {"b.json", "B.json", "a.json", "\xc3\xa9.json", "_x.json", "Z.json",
                             "a.json.tmp-1234", "notes.txt", "10.json", "9.json"})
        tmp.write(name, "{}");
    for (const char* name : {"zeta", "Alpha", "alpha", "\xc3\x81rvore", "1"})
        io::make_dirs(tmp / name);
    io::make_dirs(tmp / "folder.json");  // a folder is not a file, whatever its name

    EXPECT_EQ(io::list_files(tmp.path(), ".json"),
              (std::vector<std::string>{"10.json", "9.json", "B.json", "Z.json", "_x.json",
                                        "a.json", "b.json", "\xc3\xa9.json"}));
    // Without a suffix all ten files count, the temporary one too, but not folder.json.
    EXPECT_EQ(io::list_files(tmp.path()).size(), 10u);
    EXPECT_EQ(
        io::list_dirs(tmp.path()),
        (std::vector<std::string>{"1", "Alpha", "alpha", "folder.json", "zeta", "\xc3\x81rvore"}));
    EXPECT_TRUE(io::list_files(tmp / "missing").empty());
    EXPECT_TRUE(io::list_dirs(tmp / "missing").empty());
}

TEST(Paths, UserAndGameFolders) {
    TempDir tmp;
    {
        ScopedEnv user("GRIVVY_USER_DIR", (tmp / "from_env").string());
        EXPECT_EQ(io::user_dir(), tmp / "from_env");
        EXPECT_TRUE(io::is_dir(tmp / "from_env"));  // made on first use
    }
    {
        ScopedEnv user("GRIVVY_USER_DIR", std::nullopt);
        // With the first variable gone this one is used, and the game's own folder is added below
        // it.
        ScopedEnv xdg("XDG_DATA_HOME", (tmp / "xdg").string());
        EXPECT_EQ(io::user_dir(), tmp / "xdg/grivvy");
    }
    {
        ScopedEnv user("GRIVVY_USER_DIR", std::nullopt);
        // The XDG rules call for absolute paths here, so a relative value is passed over and HOME
        // decides.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/ignored");
        ScopedEnv home("HOME", (tmp / "home").string());
        EXPECT_EQ(io::user_dir(), tmp / "home/.local/share/grivvy");
    }
    {
        TempUserDir user;
        EXPECT_EQ(io::user_path("scrapbook/a.png"), user / "scrapbook/a.png");
        // Joining an absolute path with operator/ would drop the left side, so the leading slash
        // has to go first.
        EXPECT_EQ(io::user_path("/etc/passwd"), user / "etc/passwd");  // stays inside
    }

    {
        ScopedEnv game("GRIVVY_GAME_DIR", (tmp / "game").string());
        EXPECT_EQ(io::game_path("data/items"), tmp / "game/data/items");
    }
    {
        // Without the variable, the executable's folder or the nearest parent with data/.
        ScopedEnv game("GRIVVY_GAME_DIR", std::nullopt);
        fs::path exe_dir = fs::read_symlink("/proc/self/exe").parent_path();
        fs::path dir = io::game_dir();
        // The result must be the executable's folder or one above it, so its path is a prefix.
        EXPECT_TRUE(exe_dir.string().starts_with(dir.string())) << dir;
        EXPECT_TRUE(dir == exe_dir || io::is_dir(dir / "data")) << dir;
    }
    io::set_game_dir(tmp / "set");
    EXPECT_EQ(io::game_dir(), tmp / "set");
    // The folder set above outlasts this test, so an empty path is put in its place for the tests
    // that follow.
    io::set_game_dir({});
}
