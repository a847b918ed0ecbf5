#include "ArgumentText.h"

#include "TavroException.h"
#include "tavro/PageBridge.h"

namespace WebPalette {

std::string ReadArgumentText(const nlohmann::json& value) {
    if (!value.is_string()) return std::string();
    // The serialiser rejects what the host could not represent either.
    tavro::SerializeCompact(value);
    return value.get<std::string>();
}

void RequireArguments(const Arguments& arguments, size_t count) {
    if (arguments.size() < count) throw TavroException(kTooFewArguments, kTooFewArgumentsLine);
}

}  // namespace WebPalette
