// Which catalogue is read when none is named: beside the program first, then the installed
// one, and a failure names the place beside the program.
#include <gtest/gtest.h>

#include "catalogue/catalogue_location.h"
#include "support/temp_dir.h"

namespace vantrelo::testing {
namespace {

class CatalogueLocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(program);
        std::filesystem::create_directories(data);
    }
    TempDir dir;
    std::filesystem::path program = dir / "bin";
    std::filesystem::path data = dir / "share" / "vantrelo";
    std::string beside = (program / "Vantrelo.ini").string();
    std::string installed = (data / "Vantrelo.ini").string();
};

TEST_F(CatalogueLocationTest, ACatalogueBesideTheProgramWinsOverTheInstalledOne) {
    WriteText(program / "Vantrelo.ini", "[A]\n");
    WriteText(data / "Vantrelo.ini", "[B]\n");
    EXPECT_EQ(ChooseCataloguePath(beside, data.string()), beside);
}

TEST_F(CatalogueLocationTest, WithoutOneBesideTheProgramTheInstalledOneIsRead) {
    WriteText(data / "Vantrelo.ini", "[B]\n");
    EXPECT_EQ(ChooseCataloguePath(beside, data.string()), installed);
}

TEST_F(CatalogueLocationTest, WithNeitherTheFailureNamesThePlaceBesideTheProgram) {
    EXPECT_EQ(ChooseCataloguePath(beside, data.string()), beside);
    EXPECT_EQ(ChooseCataloguePath(beside, ""), beside);
}

}  // namespace
}  // namespace vantrelo::testing
