#pragma once
// Makes a Turkish locale the process's C locale, where the C library folds
// "I" to a dotless "ı" instead of "i", so that letter-case comparisons that
// lean on the locale show. Restores the "C" locale when it goes.

#include <filesystem>
#include <string>

namespace vwtest {

class TurkishLocale {
public:
    // scratch: a folder the locale may be built in.
    explicit TurkishLocale(const std::filesystem::path& scratch);
    ~TurkishLocale();
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;

    // Empty when the locale is in force, else why the machine has none.
    const std::string& Unavailable() const { return unavailable_; }

private:
    std::string unavailable_;
};

}  // namespace vwtest
