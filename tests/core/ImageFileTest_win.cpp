// The Windows replace: a target another program holds open cannot be
// replaced, and the bytes already written beside it must go.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ImageFileTesting.h"
#include "TempFolder.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::Entries;
using testing::ExpectWriteFailure;
using testing::HostWrites;

TEST(ReplaceRefused, TheWrittenTemporaryFileIsRemoved) {
    testing::TempFolder folder;
    const fs::path target = folder.path() / fs::u8path("Entwürfe – 設計.jpeg");
    std::ofstream(target, std::ios::binary) << "old bytes";
    // Open as a viewer would: others may read and write, but not delete or rename.
    const HANDLE held = CreateFileW(target.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const auto& host : HostWrites()) {
        ExpectWriteFailure(host, "QUJD", target.u8string());
        EXPECT_EQ(Entries(folder.path()), std::set<std::string>{target.filename().u8string()}) << host.host;
    }
    CloseHandle(held);
    EXPECT_EQ(Contents(target), "old bytes");
}

}  // namespace
}  // namespace tavro
