#include "catalogue/catalogue_location.h"

#include <filesystem>
#include <system_error>

#include "catalogue/load_format_definitions.h"

#ifndef VANTRELO_DATA_DIR
#define VANTRELO_DATA_DIR ""
#endif

namespace vantrelo {

std::string InstalledDataFolder() {
    return VANTRELO_DATA_DIR;
}

std::string ChooseCataloguePath(const std::string& besideProgram, const std::string& dataFolder) {
    std::error_code failure;
    if (std::filesystem::exists(besideProgram, failure) || dataFolder.empty()) {
        return besideProgram;
    }
#ifdef _WIN32
    const std::string installed = dataFolder + "\\" + kCatalogueFileName;
#else
    const std::string installed = dataFolder + "/" + kCatalogueFileName;
#endif
    return std::filesystem::exists(installed, failure) ? installed : besideProgram;
}

}  // namespace vantrelo
