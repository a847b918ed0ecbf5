#pragma once
// What the image-file tests of every platform share: both hosts' write forms
// with their location numbers, and the folder listing that shows a
// temporary file left behind.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tavro/BinaryFile.h"
#include "tavro/RenderingStore.h"
#include "tavro/Utf.h"

namespace tavro::testing {

struct HostWrite {
    const char* host;
    std::function<void(const std::string& base64, const std::string& utf8Path)> write;
    int line;
};

inline const std::vector<HostWrite>& HostWrites() {
    static const std::vector<HostWrite> writes = {
        {"Vectorworks", [](const std::string& b, const std::string& p) { WriteImageFile(b, p); }, 48},
        {"Archicad", [](const std::string& b, const std::string& p) { WriteImageFile(b, Utf8ToUtf16(p)); }, 84},
    };
    return writes;
}

inline void ExpectWriteFailure(const HostWrite& host, const std::string& base64, const std::string& utf8Path) {
    try {
        host.write(base64, utf8Path);
        ADD_FAILURE() << host.host << ": no failure writing " << utf8Path;
    } catch (const TavroException& error) {
        EXPECT_STREQ(error.what(), "Error writing image file to disk.") << host.host;
        EXPECT_EQ(error.line(), host.line) << host.host;
    }
}

inline std::string Contents(const std::string& utf8Path) {
    const auto bytes = ReadWholeFile(utf8Path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<missing>";
}
inline std::string Contents(const std::filesystem::path& file) { return Contents(file.u8string()); }

inline std::set<std::string> Entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().u8string());
    return names;
}

// "QUJD" repeated: decodes to "ABC" repeated, three bytes per four characters.
inline std::string Base64OfAbc(std::size_t repeats) {
    std::string text;
    text.reserve(4 * repeats);
    for (std::size_t i = 0; i < repeats; ++i) text += "QUJD";
    return text;
}

// A save in a process of its own: tavro_save_helper, beside the test
// program, writing megabytes of "ABC" through that host's write form.
class SaveProcess {
public:
    SaveProcess(const std::string& host, const std::filesystem::path& target, int megabytes);
    ~SaveProcess();  // kills it when it still runs
    SaveProcess(const SaveProcess&) = delete;
    SaveProcess& operator=(const SaveProcess&) = delete;

    bool Running();
    // A real kill: SIGKILL, or TerminateProcess on Windows; waits for the end.
    void Kill();
    // Waits for the end; the exit code, or -1 when it was killed.
    int Wait();

private:
    std::intptr_t process_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
};

// Sets the file's (or folder's) modification time to that long ago.
void SetModifiedAgo(const std::filesystem::path& place, std::chrono::minutes ago);

// What a temporary file left behind must be besides its name: hidden and
// temporary on Windows; nothing more elsewhere.
void ExpectLeftAsCreated(const std::filesystem::path& temporary);

}  // namespace tavro::testing
