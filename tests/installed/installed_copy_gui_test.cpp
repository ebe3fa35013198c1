// Run by CI's package stage as a normal user after the installed program's
// first start (VX_INSTALLED_RUN_DIR names its folder): that user looks a
// package up in a local index, installs it into the user's own Py, sees it in
// the list, and chooses a mirror, which lands in the user's own Config.ini.
// Without VX_INSTALLED_RUN_DIR it has nothing to drive and is skipped.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/config_file.hpp"
#include "tests/support/package_index.hpp"
#include "tests/support/program_fixture.hpp"
#include "tests/support/user_actions.hpp"

namespace vx::test {
namespace {

TEST(InstalledCopy, a_user_installs_into_the_own_py_and_chooses_a_mirror) {
    const char* run_dir = std::getenv("VX_INSTALLED_RUN_DIR");
    if (run_dir == nullptr) {
        GTEST_SKIP() << "VX_INSTALLED_RUN_DIR names no installed copy";
    }
    PackageIndex index;
    const std::string ca = index.ca_cert_path().string();
    // pip and the lookup trust the local index's CA; pip installs from it.
    const ScopedEnv pip_index("PIP_INDEX_URL", index.simple_url());
    const ScopedEnv pip_cert("PIP_CERT", ca);
    const ScopedEnv curl_ca("CURL_CA_BUNDLE", ca);
    const ScopedEnv ssl_ca("SSL_CERT_FILE", ca);
    const ScopedEnv requests_ca("REQUESTS_CA_BUNDLE", ca);
    const ScopedEnv no_version_check("PIP_DISABLE_PIP_VERSION_CHECK", "1");

    ProgramFixture program({.installed_run_dir = run_dir});
    const std::string home = std::getenv("HOME");
    ASSERT_EQ(program.config_path(), home + "/.config/verdanex/Config.ini");
    ASSERT_TRUE(std::filesystem::exists(program.config_path())) << "no first start before";
    const core::ConfigFile config(program.config_path().string());
    config.write_config_value("info_host", index.host());
    config.write_config_value("info_fallback", "");

    ASSERT_EQ(program.start(), core::StartupOutcome::ready);
    ASSERT_TRUE(program.wait_until_unlocked()) << program.status(0) << program.text_of("err");
    ASSERT_TRUE(search(program, "vxdemo")) << program.status(0);
    EXPECT_EQ(program.text_of("var"), "2.0");
    confirm_and_press(program, "安装");
    ASSERT_TRUE(wait_for_reload(program)) << program.status(0);
    EXPECT_TRUE(program.listed("vxdemo"));
    EXPECT_TRUE(program.prompter().failures.empty());
    EXPECT_TRUE(std::filesystem::exists(program.user_data_dir() / "Py" / "bin" / "python"));
    bool in_users_py = false;
    for (const auto& entry :
         std::filesystem::directory_iterator(program.user_data_dir() / "Py" / "lib")) {
        in_users_py =
            in_users_py || std::filesystem::exists(entry.path() / "site-packages" / "vxdemo");
    }
    EXPECT_TRUE(in_users_py);

    ASSERT_TRUE(choose(program, "清华源"));
    EXPECT_EQ(config.read_config_value("n0"), "[当前]清华源");
    EXPECT_EQ(config.read_config_value("y0"), config.read_config_value("y4"));
    program.stop();
}

}  // namespace
}  // namespace vx::test
