// The login data and the getters that script and report functions read.
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/strutils.h"

#include <gtest/gtest.h>

using namespace tamsel::data;

namespace {

// Each test starts and ends with a reset login state, and local settings are reset afterwards. The
// getters read process-wide state, so one test's login would otherwise leak into the next.
class LoginStateFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetLoginState(); }
    void TearDown() override {
        ResetLoginState();
        ResetLocalSettings();
    }
};

// With no login, the getters report these values: access level and group id -1, role "USER", an
// empty user name, login id 0 and date-time 0.0.
TEST_F(LoginStateFixture, NobodyIsLoggedInAtStart) {
    EXPECT_EQ(AccessLevel(), -1);
    EXPECT_EQ(GetSysUserGroupId(), -1);
    EXPECT_EQ(GetSysUserRole(), "USER");
    EXPECT_EQ(GetSysUser(), QString());
    EXPECT_EQ(GetSysLoginId(), 0);
    EXPECT_EQ(GetSysLoginDateTime(), 0.0);
}

// The group id always mirrors the access level. The role is "ADMIN" for level 1 and "USER" for
// both 0 and -1. The level is printed with a failure to show which case broke.
TEST_F(LoginStateFixture, RoleFollowsTheAccessLevel) {
    const struct {
        int level;
        const char* role;
    } cases[] = {{1, "ADMIN"}, {0, "USER"}, {-1, "USER"}};
    for (const auto& c : cases) {
        SetAccessLevel(c.level);
        EXPECT_EQ(GetSysUserGroupId(), c.level);
        EXPECT_EQ(GetSysUserRole(), c.role) << c.level;
    }
}

// LoginState() hands out the shared struct by reference. SetSysLoginId writes into that same
// struct, which is why s.LoginId reads 42 afterwards.
TEST_F(LoginStateFixture, GettersReadWhatTheLoginFilled) {
    TLoginState& s = LoginState();
    s.UserName = QStringLiteral("Иван");
    s.LoginDateTime = 46000.5;
    SetAccessLevel(1);
    SetSysLoginId(42);
    EXPECT_EQ(GetSysUser(), QStringLiteral("Иван"));
    EXPECT_EQ(GetSysLoginDateTime(), 46000.5);
    EXPECT_EQ(GetSysLoginId(), 42);
    EXPECT_EQ(s.LoginId, 42);

    // The temp path getter returns LocalSettings().TempPath unchanged, with the trailing slash
    // kept.
    LocalSettings().TempPath = QStringLiteral("/tmp/tamsel/");
    EXPECT_EQ(GetSysTempPath(), "/tmp/tamsel/");
    EXPECT_EQ(GetSysComputerName(), ReadComputerName());

    // A logout sets only the access level back; the data stays until the
    // next login overwrites it.
    SetAccessLevel(-1);
    EXPECT_EQ(GetSysUser(), QStringLiteral("Иван"));
    EXPECT_EQ(GetSysLoginId(), 42);
}

} // namespace
