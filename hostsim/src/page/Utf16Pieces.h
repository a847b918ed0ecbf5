#pragma once
// A long UTF-16 text (a host string holding a script) as UTF-8, one piece at
// a time: pieces never split a surrogate pair, so each converts on its own
// to exactly the bytes the whole text would.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <tavro/Utf.h>

namespace hostsim {

class Utf16Pieces {
public:
    static constexpr std::size_t kUnits = 1u << 20;

    explicit Utf16Pieces(std::u16string_view text) : text_(text) {}

    bool Done() const { return at_ == text_.size(); }
    // The next piece as UTF-8; empty once done.
    std::string Next() {
        std::size_t end = std::min(text_.size(), at_ + kUnits);
        if (end < text_.size() && end > at_ + 1 && text_[end - 1] >= 0xD800 && text_[end - 1] <= 0xDBFF) --end;
        std::string piece = tavro::Utf16ToUtf8(text_.substr(at_, end - at_));
        at_ = end;
        return piece;
    }

private:
    std::u16string_view text_;
    std::size_t at_ = 0;
};

}  // namespace hostsim
