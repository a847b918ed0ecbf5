#include <string>
#include <vector>

#include <boost/archive/iterators/binary_from_base64.hpp>
#include <boost/archive/iterators/dataflow_exception.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include "tavro/RenderingStore.h"

namespace tavro {

std::vector<unsigned char> DecodeBase64(const std::string& text) {
    using boost::archive::iterators::binary_from_base64;
    using boost::archive::iterators::dataflow_exception;
    using boost::archive::iterators::transform_width;
    using Decoder = transform_width<binary_from_base64<std::string::const_iterator>, 8, 6>;

    // The run of "=" that ends the text adds no bytes; an "=" anywhere else
    // decodes as the value 0, as the archive iterators read it.
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == '=') --length;
    // One character gives 6 bits: never a whole byte.
    if (length % 4 == 1) throw dataflow_exception(dataflow_exception::invalid_base64_character);

    // Only whole output bytes; the decoder reads a character only when a byte
    // needs its bits, so it never reads past the text.
    const std::size_t byteCount = length * 6 / 8;
    std::vector<unsigned char> bytes;
    bytes.reserve(byteCount);
    Decoder decoder(text.begin());
    for (std::size_t i = 0; i < byteCount; ++i, ++decoder) bytes.push_back(static_cast<unsigned char>(*decoder));
    return bytes;
}

}  // namespace tavro
