#pragma once
// A script the plug-in hands its host's web view, as the host holds it:
// UTF-8 (Archicad's ExecuteJS, Vectorworks' scripts) or UTF-16 (a host
// string). A view, never a copy: the text stays the plug-in's and must stay
// unchanged until the call that got it returns. A long UTF-16 script reaches
// the page without a whole UTF-8 copy of it.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include <tavro/Utf.h>

namespace hostsim {

class HostScript {
public:
    HostScript(const std::string& utf8) : text_(&utf8) {}
    HostScript(std::u16string_view utf16) : text_(utf16) {}
    HostScript(const std::u16string& utf16) : text_(std::u16string_view(utf16)) {}

    bool IsUtf16() const { return std::holds_alternative<std::u16string_view>(text_); }
    // Its length in its own code units (bytes, or UTF-16 units).
    std::size_t Units() const {
        const std::string* utf8 = Utf8Text();
        return utf8 != nullptr ? utf8->size() : Utf16Text().size();
    }
    // The plug-in's own UTF-8 text; null for a UTF-16 one.
    const std::string* Utf8Text() const {
        const std::string* const* utf8 = std::get_if<const std::string*>(&text_);
        return utf8 != nullptr ? *utf8 : nullptr;
    }
    // The UTF-16 text; empty for a UTF-8 one.
    std::u16string_view Utf16Text() const {
        const std::u16string_view* utf16 = std::get_if<std::u16string_view>(&text_);
        return utf16 != nullptr ? *utf16 : std::u16string_view();
    }
    // The text as UTF-8: the plug-in's own, or a conversion of a UTF-16 one.
    std::string Utf8() const {
        return IsUtf16() ? tavro::Utf16ToUtf8(std::get<std::u16string_view>(text_)) : *std::get<const std::string*>(text_);
    }
    // Calls `f` with a `const std::string&` or a `std::u16string_view`.
    template <typename F>
    decltype(auto) Visit(F&& f) const {
        if (const std::string* const* utf8 = std::get_if<const std::string*>(&text_)) return f(**utf8);
        return f(std::get<std::u16string_view>(text_));
    }

private:
    std::variant<const std::string*, std::u16string_view> text_;
};

}  // namespace hostsim
