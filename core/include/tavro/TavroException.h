#pragma once
// The exception every expected failure of both plug-ins is raised with.
// The line is the location number users and support read in the error text;
// each raise site passes a named constant, never __LINE__.

#include <cstdint>
#include <exception>
#include <string>

class TavroException : public std::exception {
public:
    TavroException(std::string message, std::int32_t line)
        : message_(std::move(message)), line_(line) {}

    const char* what() const noexcept override { return message_.c_str(); }
    std::int32_t line() const noexcept { return line_; }

private:
    std::string message_;
    std::int32_t line_;
};
