// The single-instance lock: only a lock that a running copy holds means
// another copy; a lock file that cannot be opened sends the lock elsewhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/single_instance.hpp"
#include "tests/support/temp_dir.hpp"

namespace vx::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

// The pid in the name keeps separate test processes from contending for one lock file, including
// in the real /tmp used below.
const std::string lock_name = "vx-lock-test-" + std::to_string(getpid());

TEST(SingleInstanceLock, a_lock_held_in_the_same_place_is_another_copy_until_released) {
    TempDir folder("vx-lock");
    // Two lock objects over the same single folder stand for two running copies of the program.
    SingleInstanceLock first({folder.str()});
    SingleInstanceLock second({folder.str()});
    ASSERT_EQ(first.acquire(lock_name), LockOutcome::held_here);
    // path() is the chosen folder joined with file_name(lock_name), which is the file the lock is
    // taken on.
    EXPECT_EQ(first.path(), folder.str() + "/" + SingleInstanceLock::file_name(lock_name));
    EXPECT_EQ(second.acquire(lock_name), LockOutcome::held_by_another_copy);
    EXPECT_FALSE(second.held());
    // Once first releases, the same file is free, and second can take it without the folder
    // changing.
    first.release();
    EXPECT_EQ(second.acquire(lock_name), LockOutcome::held_here);
}

TEST(SingleInstanceLock, a_lock_file_that_cannot_be_opened_is_no_copy_the_next_place_takes_it) {
    struct Row {
        const char* name;
        // block leaves the first folder in a state where the lock file there cannot be opened as a
        // lock.
        void (*block)(const std::filesystem::path& lock_file);
    };
    const Row rows[] = {
        {"folder missing",
         [](const std::filesystem::path& lock_file) {
             std::filesystem::remove_all(lock_file.parent_path());
         }},
        {"a folder in the lock file's place",
         [](const std::filesystem::path& lock_file) {
             std::filesystem::create_directory(lock_file);
         }},
        {"a symlink in the lock file's place",
         [](const std::filesystem::path& lock_file) {
             // A symlink to a device in the lock file's place must not be used as the lock.
             // acquire has to move on to the next folder.
             std::filesystem::create_symlink("/dev/null", lock_file);
         }},
        {"a FIFO in the lock file's place",
         [](const std::filesystem::path& lock_file) {
             // ASSERT inside this void lambda ends only the lambda. A failed mkfifo is reported,
             // but the row's checks still run.
             ASSERT_EQ(mkfifo(lock_file.c_str(), 0600), 0);
         }},
    };
    for (const Row& row : rows) {
        // Fresh folders for each row, so one row's blocked file does not carry over into the next.
        TempDir unusable("vx-lock-bad");
        TempDir usable("vx-lock-good");
        row.block(unusable.path() / SingleInstanceLock::file_name(lock_name));
        SingleInstanceLock first({unusable.str(), usable.str()});
        SingleInstanceLock second({unusable.str(), usable.str()});
        // first must skip the unusable place and take the usable one. second must then find
        // first's file there instead of treating the unusable place as free.
        EXPECT_EQ(first.acquire(lock_name), LockOutcome::held_here) << row.name;
        EXPECT_EQ(first.path(), usable.str() + "/" + SingleInstanceLock::file_name(lock_name))
            << row.name;
        EXPECT_EQ(second.acquire(lock_name), LockOutcome::held_by_another_copy) << row.name;
    }
}

TEST(SingleInstanceLock, no_place_for_the_lock_is_not_another_copy) {
    TempDir folder("vx-lock");
    // A directory stands where the lock file goes in the first folder, and the second folder does
    // not exist, so neither candidate can hold the lock.
    std::filesystem::create_directory(folder.path() / SingleInstanceLock::file_name(lock_name));
    SingleInstanceLock lock({folder.str(), folder.str() + "/missing"});
    // This outcome differs from held_by_another_copy: a caller can tell "could not lock anywhere"
    // apart from "a copy is running". path() stays empty.
    EXPECT_EQ(lock.acquire(lock_name), LockOutcome::no_place_for_the_lock);
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(lock.path(), "");
}

TEST(SingleInstanceLock, without_runtime_folder_and_with_an_unusable_tmpdir_tmp_takes_the_lock) {
    TempDir cache("vx-cache");
    // With XDG_RUNTIME_DIR unset it is left out of the list. The expected result gives the order
    // TMPDIR, then /tmp, then the cache home.
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", "/nonexistent/vx-tmp");
    ScopedEnv cache_home("XDG_CACHE_HOME", cache.str());
    EXPECT_EQ(SingleInstanceLock::standard_folders(),
              (std::vector<std::string>{"/nonexistent/vx-tmp", "/tmp", cache.str()}));
    SingleInstanceLock first;
    SingleInstanceLock second;
    EXPECT_EQ(first.acquire(lock_name), LockOutcome::held_here);
    EXPECT_EQ(first.path(), "/tmp/" + SingleInstanceLock::file_name(lock_name));
    EXPECT_EQ(second.acquire(lock_name), LockOutcome::held_by_another_copy);
    // The lock file sits in the real /tmp, outside any TempDir, so the test deletes it itself.
    std::filesystem::remove(first.path());
}

TEST(SingleInstanceLock, standard_folders_skip_relative_and_repeated_ones) {
    // A relative XDG_RUNTIME_DIR is dropped. TMPDIR equal to /tmp is listed once. With
    // XDG_CACHE_HOME unset, the cache folder becomes HOME plus /.cache.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "relative/run");
    ScopedEnv tmpdir("TMPDIR", "/tmp");
    ScopedEnv cache_home("XDG_CACHE_HOME", std::nullopt);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(SingleInstanceLock::standard_folders(),
              (std::vector<std::string>{"/tmp", "/home/someone/.cache"}));
}

}  // namespace
}  // namespace vx::platform
