#pragma once
// Makes a Turkish locale the process's C locale, where the small letter of
// "I" is the dotless "ı", not "i", so that letter-case comparisons that lean
// on the locale show (glibc's tolower leaves "I" as it is there; Wine's
// runtime still gives "i"). Restores the "C" locale when it goes.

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
