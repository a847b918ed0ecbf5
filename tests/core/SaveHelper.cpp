// Saves one image through the plug-ins' writer, so that a test can kill a
// real process in the middle of a real save:
//   tavro_save_helper <Vectorworks|Archicad> <UTF-8 target path> <megabytes>
// The image is "ABC" repeated; the exit code is 0 when the save succeeded.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tavro/RenderingStore.h"
#include "tavro/Utf.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <Vectorworks|Archicad> <path> <megabytes>\n", argv[0]);
        return 2;
    }
    const std::string form = argv[1];
    const std::string path = argv[2];
    const std::size_t bytes = std::strtoull(argv[3], nullptr, 10) << 20;
    std::string base64;
    base64.reserve(bytes / 3 * 4 + 4);
    for (std::size_t i = 0; i < bytes / 3; ++i) base64 += "QUJD";
    try {
        if (form == "Archicad")
            tavro::WriteImageFile(base64, tavro::Utf8ToUtf16(path));
        else
            tavro::WriteImageFile(base64, path);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
