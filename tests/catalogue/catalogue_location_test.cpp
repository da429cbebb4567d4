// Which catalogue is read: the one named, else the user's own, else the one beside the
// program, else the installed ones in their order; a failure names the place beside the
// program.
#include <gtest/gtest.h>

#include "catalogue/catalogue_location.h"
#include "support/environment.h"
#include "support/native_path.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

#ifdef _WIN32
const char* const kUserVariable = "APPDATA";
const char* const kUserFolder = "Vantrelo";
#else
const char* const kUserVariable = "XDG_CONFIG_HOME";
const char* const kUserFolder = "vantrelo";
#endif

class CatalogueLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& folder : {program, user, etc, share}) {
            std::filesystem::create_directories(folder);
        }
    }
    std::string Find(const std::string& named = {}) {
        return FindCatalogue(named, PathText(program / "Vantrelo.ini"),
                             {PathText(etc), PathText(share)});
    }
    TempDir dir;
    std::filesystem::path program = dir / "bin";
    std::filesystem::path user = dir / "config" / kUserFolder;
    std::filesystem::path etc = dir / "etc" / "vantrelo";
    std::filesystem::path share = dir / "share" / "vantrelo";
    ScopedEnvironment environment{kUserVariable, PathText(dir / "config")};
};

TEST_F(CatalogueLocationTest, EachPlaceIsTakenInTurnAsThoseBeforeItGoAway) {
    const std::filesystem::path places[] = {user / "Vantrelo.ini", program / "Vantrelo.ini",
                                            etc / "Vantrelo.ini", share / "Vantrelo.ini"};
    for (const auto& place : places) WriteText(place, "[A]\n");
    for (const auto& place : places) {
        SCOPED_TRACE(PathText(place));
        // A catalogue named on the command line wins over all of them, even one not there.
        EXPECT_EQ(Find(PathText(dir / "named.ini")), PathText(dir / "named.ini"));
        EXPECT_EQ(Find(), PathText(place));
        std::filesystem::remove(place);
    }
    // With none anywhere, the failure names the place beside the program.
    EXPECT_EQ(Find(), PathText(program / "Vantrelo.ini"));
}

TEST_F(CatalogueLocationTest, WhatLiesAtAPlaceIsTakenEvenWhenItIsNoFile) {
    // The loader then says it cannot load it, rather than another catalogue being read.
    std::filesystem::create_directories(user / "Vantrelo.ini");
    WriteText(program / "Vantrelo.ini", "[A]\n");
    EXPECT_EQ(Find(), PathText(user / "Vantrelo.ini"));
}

#ifndef _WIN32
TEST_F(CatalogueLocationTest, WithoutXdgConfigHomeTheUsersOwnIsInDotConfig) {
    ScopedEnvironment home("HOME", PathText(dir / "home"));
    const std::filesystem::path dotConfig = dir / "home" / ".config" / "vantrelo";
    std::filesystem::create_directories(dotConfig);
    WriteText(dotConfig / "Vantrelo.ini", "[A]\n");
    WriteText(program / "Vantrelo.ini", "[A]\n");
    // Unset, empty and relative (which the base directory specification says to ignore).
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/config")}) {
        ScopedEnvironment xdg("XDG_CONFIG_HOME", value);
        EXPECT_EQ(UserCataloguePath(), PathText(dotConfig / "Vantrelo.ini"));
        EXPECT_EQ(Find(), PathText(dotConfig / "Vantrelo.ini"));
    }
    // No home either: the user has no place of their own.
    ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnvironment noHome("HOME", std::nullopt);
    EXPECT_EQ(UserCataloguePath(), "");
    EXPECT_EQ(Find(), PathText(program / "Vantrelo.ini"));
}

TEST(InstalledCatalogueTest, TheConfigurationFolderComesBeforeTheDataFolder) {
    std::vector<std::string> folders = InstalledCatalogueFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].substr(folders[0].rfind('/')), "/vantrelo");
    EXPECT_NE(folders[0].find("etc"), std::string::npos) << folders[0];
    EXPECT_NE(folders[1].find("share"), std::string::npos) << folders[1];
}
#endif

}  // namespace
}  // namespace vantrelo::testing
