// The Vectorworks plug-in's ReadArgumentText over the JSON values the host
// hands a call: a string arrives exactly as the page sent it, a string that is
// not UTF-8 is refused with the serialiser's exception or a TavroException
// (which the handler's boundary reports as a DomainError), and every other
// value reads as the empty text. Any other exception is a finding.
//
// Input: one byte choosing the kind of value, then its bytes.

#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "ArgumentText.h"
#include "FuzzSupport.h"
#include "TavroException.h"

namespace {

using nlohmann::json;

template <class T>
T FromBytes(const std::string& bytes) {
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
}

json ValueOf(unsigned kind, const std::string& bytes) {
    switch (kind) {
        case 0: return json(bytes);
        case 1: return json(FromBytes<std::int64_t>(bytes));
        case 2: return json(FromBytes<std::uint64_t>(bytes));
        case 3: return json(FromBytes<double>(bytes));  // NaN and infinities too
        case 4: return json(!bytes.empty() && (bytes[0] & 1));
        case 5: return json(nullptr);
        case 6: return json::array({bytes});
        default: return json::object({{"text", bytes}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned kind = data[0] % 8;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const json value = ValueOf(kind, bytes);
    const bool refused = kind == 0 && !fuzz::IsWellFormedUtf8(bytes);

    std::string text;
    bool threw = false;
    try {
        text = WebPalette::ReadArgumentText(value);
    } catch (const nlohmann::json::exception&) {
        threw = true;  // the serialiser's refusal
    } catch (const TavroException&) {
        threw = true;  // or one of the plug-in's own
    }
    FUZZ_CHECK(threw == refused);
    if (!threw) FUZZ_CHECK(text == (kind == 0 ? bytes : std::string()));
    return 0;
}
