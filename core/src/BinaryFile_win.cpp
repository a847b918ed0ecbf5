#include <cwchar>

#include "tavro/BinaryFile.h"
#include "tavro/Utf.h"

namespace tavro {

// Wide paths only: the ANSI code page cannot hold every user's folder name.
FilePtr OpenBinaryFile(const std::u16string& utf16Path, FileMode mode) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");
    const std::wstring wide(utf16Path.begin(), utf16Path.end());
    return FilePtr(_wfopen(wide.c_str(), mode == FileMode::kRead ? L"rb" : L"wb"));
}

FilePtr OpenBinaryFile(const std::string& utf8Path, FileMode mode) {
    return OpenBinaryFile(Utf8ToUtf16(utf8Path), mode);
}

}  // namespace tavro
