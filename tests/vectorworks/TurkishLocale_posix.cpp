#include "TurkishLocale.h"

#include <clocale>
#include <cstdlib>

namespace vwtest {
namespace {

constexpr const char* kLocaleName = "tr_TR.UTF-8";

}  // namespace

// Built from the C library's locale sources, so no installed locale is needed.
TurkishLocale::TurkishLocale(const std::filesystem::path& scratch) {
    std::filesystem::create_directories(scratch);
    const std::string command = "localedef -i tr_TR -f UTF-8 '" + (scratch / kLocaleName).string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        unavailable_ = "localedef could not build " + std::string(kLocaleName);
        return;
    }
    setenv("LOCPATH", scratch.c_str(), 1);
    if (std::setlocale(LC_ALL, kLocaleName) == nullptr) unavailable_ = "setlocale refused the built locale";
}

TurkishLocale::~TurkishLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
}

}  // namespace vwtest
