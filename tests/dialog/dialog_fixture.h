// A dialog opened on a fake face, with a catalogue, a source and a destination of its own.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/globals.h"
#include "dialog/dialog_initialisation.h"
#include "support/native_path.h"
#include "support/temp_dir.h"
#include "tests/dialog/fake_face.h"

namespace vantrelo::testing {

// Rows 0 to 6; the types differ from the three categories in case and length too.
inline const char* const kMixedCatalogue =
    "[BMP]\ntype=Graphics\nname=Windows Bitmap\nheader_0=42\nheader_1=4D\nsizeoffset=2\n"
    "[WAV]\ntype=Audio\nname=Wave sound\nheader_0=52\nheader_1=49\nheader_2=46\nheader_3=46\n"
    "header_8=57\nheader_9=41\nsizeoffset=4\n"
    "[GIF]\ntype=graphics\nname=Lower-case type\nheader_0=47\nheader_1=49\nheader_2=46\n"
    "[TGA]\ntype=Graphics files\nname=Longer type\nheader_0=FE\nheader_1=FD\n"
    "[AVI]\ntype=Video\nname=Video clip\nheader_0=52\nheader_1=49\nheader_2=46\nheader_3=46\n"
    "header_8=41\nheader_9=56\nsizeoffset=4\n"
    "[MID]\ntype=Audio\nname=MIDI\nheader_0=4D\nheader_1=54\nheader_2=68\nheader_3=64\n"
    "[XYZ]\ntype=Data\nname=Something else\nheader_0=FC\nheader_1=FB\n";

// Made absolute once, at start-up, so a relative VANTRELO_FIXTURES still leads to the same
// directory if the working directory changes later.
inline const std::filesystem::path kEngineFixtures =
    std::filesystem::absolute(std::filesystem::path(VANTRELO_FIXTURES) / "engine");

// A test calls Open or OpenWith to start the dialog on the face, and UsePaths when it needs both
// paths filled in. GoogleTest builds a new fixture for each test, but the g_ variables belong to
// the whole process, so SetUp has to reset them.
class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_stopRequested = 0;
        g_filesFound = 0;
        g_scanRunning = 0;
        std::memset(g_sourcePath, 0, sizeof g_sourcePath);
        std::memset(g_destinationPath, 0, sizeof g_destinationPath);
        // The directory exists from here on, but g_destinationPath stays zeroed until UsePaths
        // stores it.
        destination = dir / "out";
        std::filesystem::create_directory(destination);
    }
    // Clears the paths again so that a later test without this fixture doesn't find them.
    void TearDown() override {
        std::memset(g_sourcePath, 0, sizeof g_sourcePath);
        std::memset(g_destinationPath, 0, sizeof g_destinationPath);
    }

    void Open(const std::string& catalogueText) {
        WriteText(dir / "catalogue.ini", catalogueText);
        OpenWith(dir / "catalogue.ini");
    }
    void OpenWith(const std::filesystem::path& catalogue) {
        InitialiseMainDialog(face, PathText(catalogue).c_str());
        // A fatal assertion in a helper returns from the helper alone; the test body runs on
        // unless it checks HasFatalFailure().
        ASSERT_TRUE(face.endedWith.empty());
    }

    // Both paths, as if chosen.
    void UsePaths(const std::filesystem::path& source) {
        // If this fails, the destination is not stored either.
        ASSERT_TRUE(StorePathUnits(source, g_sourcePath));
        ASSERT_TRUE(StorePathUnits(destination, g_destinationPath));
    }

    TempDir dir;
    std::filesystem::path destination;
    FakeFace face;
};

}  // namespace vantrelo::testing
