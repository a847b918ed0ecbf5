/*
 * Puts the process under the Turkish C locale of Windows for the object's lifetime, needing no
 * scratch folder.
 */
#include "TurkishLocale.h"

#include <clocale>

namespace vwtest {

TurkishLocale::TurkishLocale(const std::filesystem::path&) {
    if (std::setlocale(LC_ALL, "Turkish_Turkey.1254") == nullptr) unavailable_ = "no Turkish_Turkey.1254 locale";
}

TurkishLocale::~TurkishLocale() { std::setlocale(LC_ALL, "C"); }

}  // namespace vwtest
