#include "tavro/BinaryFile.h"
#include "tavro/Utf.h"

namespace tavro {

FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode) {
    return FilePtr(std::fopen(utf8Path.c_str(), mode == FileMode::kRead ? "rb" : "wb"));
}

FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode) {
    return OpenBinaryFile(Utf16ToUtf8(utf16Path), mode);
}

}  // namespace tavro
