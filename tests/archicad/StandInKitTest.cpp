// What the stand-in kit promises the add-on, where the real kit's semantics
// differ from what is easy to assume: the system code page is no UTF-8,
// DynamicCast checks and StaticCast does not, the kit's out-of-memory
// exception is also a std::bad_alloc, WriteMode keeps a longer file's tail,
// and the resource manager reads the .grc sources as the kit's build writes
// them.

#include <fstream>
#include <new>
#include <stdexcept>

#include "ArchicadTest.h"
#include "ClassCastException.hpp"
#include "File.hpp"
#include "JSValues.hpp"
#include "MemoryControl.hpp"
#include "RSSeam.hpp"

namespace tavro::testing {
namespace {

std::string Bytes(const GS::UniString& text, GSCharCode code) {
    const auto bytes = text.ToCStr(0, MaxUSize, code);
    return std::string(bytes.Get(), bytes.GetLength());
}

// --- Character codes ---------------------------------------------------------------

TEST(StandInKit, SystemCodePageIsNoUtf8) {
    const std::string kitchen = "K\xC3\xBC" "che";  // UTF-8
    // Read as UTF-8, the two bytes are one letter; read in the system code
    // page (1252), each byte is a letter of its own.
    EXPECT_EQ(GS::UniString(kitchen.c_str(), CC_UTF8).GetLength(), 5u);
    EXPECT_EQ(GS::UniString(kitchen.c_str(), CC_Default).GetLength(), 6u);
    EXPECT_EQ(Bytes(GS::UniString(kitchen.c_str(), CC_Default), CC_UTF8), "K\xC3\x83\xC2\xBC" "che");
    const struct {
        const char* utf8;
        const char* systemBytes;
    } rows[] = {
        {"K\xC3\xBC" "che", "K\xFC" "che"},              // Latin-1 letters are single bytes
        {"\xE2\x82\xAC", "\x80"},                          // the euro sign of code page 1252
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                 // no Japanese: fillers
        {"plain ASCII", "plain ASCII"},
    };
    for (const auto& row : rows) {
        const GS::UniString text(row.utf8, CC_UTF8);
        EXPECT_EQ(Bytes(text, CC_Default), row.systemBytes) << row.utf8;
        EXPECT_EQ(Bytes(text, CC_UTF8), row.utf8);
    }
}

// --- Counted references --------------------------------------------------------------

TEST(StandInKit, DynamicCastChecksTheTypeAndStaticCastDoesNot) {
    const GS::Ref<JS::Base> value(new JS::Value(true));
    EXPECT_NE(GS::DynamicCast<JS::Value>(value), nullptr);
    EXPECT_THROW(GS::DynamicCast<JS::Array>(value), GS::ClassCastException);
    EXPECT_EQ(GS::DynamicCast<JS::Array>(GS::Ref<JS::Base>()), nullptr);
    // The kit's family, not the standard one: a std::exception handler lets it pass.
    try {
        GS::DynamicCast<JS::Array>(value);
        FAIL() << "no exception";
    } catch (const std::exception&) {
        FAIL() << "ClassCastException is no std::exception";
    } catch (const GS::GSException& error) {
        EXPECT_STREQ(error.GetName(), "ClassCastException");
    }
    const GS::Ref<JS::Value> same = GS::StaticCast<JS::Value>(value);
    EXPECT_TRUE(same->GetBool());
    EXPECT_THROW(*GS::Ref<JS::Value>(), GS::NullReferenceException);
}

// --- Memory ---------------------------------------------------------------------------

TEST(StandInKit, OutOfMemoryIsTheKitsExceptionAndAStdBadAlloc) {
    acsdk::MemoryControl::FailAllocation(1);
    EXPECT_EQ(GS::MemoryManager::Allocate(16), nullptr) << "ReturnNullPointer is the default";
    acsdk::MemoryControl::FailAllocation(1);
    try {
        GS::MemoryManager::Allocate(16, GS::MemoryManager::ThrowGSMemoryFull);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_NE(dynamic_cast<const std::bad_alloc*>(&error), nullptr);
        EXPECT_NE(dynamic_cast<const GS::OutOfMemoryException*>(&error), nullptr);
    }
    acsdk::MemoryControl::FailAllocation(0);
}

// --- Files ------------------------------------------------------------------------------

TEST(StandInKit, WriteModeKeepsTheTailUntilTheLengthIsSet) {
    TempRoot root;
    const fs::path native = root.path() / "file.bin";
    WriteText(native, "0123456789");
    IO::File file(IO::Location(GS::UniString(native.u8string().c_str(), CC_UTF8)), IO::File::Fail);
    ASSERT_EQ(file.Open(IO::File::WriteMode), NoError);
    ASSERT_EQ(file.WriteBin("ab", 2), NoError);
    ASSERT_EQ(file.Close(), NoError);
    EXPECT_EQ(ReadBytes(native), (std::vector<std::uint8_t>{'a', 'b', '2', '3', '4', '5', '6', '7', '8', '9'}));
    ASSERT_EQ(file.Open(IO::File::WriteMode), NoError);
    ASSERT_EQ(file.WriteBin("xy", 2), NoError);
    ASSERT_EQ(file.SetDataLength(2), NoError);
    ASSERT_EQ(file.Close(), NoError);
    EXPECT_EQ(ReadBytes(native), (std::vector<std::uint8_t>{'x', 'y'}));
    ASSERT_EQ(file.Open(IO::File::WriteEmptyMode), NoError);
    ASSERT_EQ(file.Close(), NoError);
    EXPECT_TRUE(ReadBytes(native).empty());
}

// --- Resources ------------------------------------------------------------------------------

// The add-on, copied beside a resource text of the test's own.
class ResourceText : public ::testing::Test {
protected:
    GSResModule Load(const std::string& text) {
        const fs::path original(TAVRO_ADDON_PATH);
        const fs::path copy = folder.path() / ("r" + std::to_string(count++)) / original.filename();
        fs::create_directories(copy.parent_path());
        fs::copy_file(original, copy);
        WriteText(fs::path(copy).replace_extension(".grc"), text);
        library = std::make_unique<simhost::LoadedLibrary>(copy);
        const GSResModule module = RSInitModuleImageCache(reinterpret_cast<GSResModule>(library->Symbol("GetExportedFuncAddrs")));
        opened.push_back(module);
        return module;
    }
    void TearDown() override {
        for (GSResModule module : opened) RSRemoveModuleImageCache(module);
        library.reset();
    }
    static std::string String(GSResModule module, GSResID id, Int32 index) {
        GS::UniString text("(none)");
        RSGetIndString(&text, id, index, module);
        return Bytes(text, CC_UTF8);
    }

    TempRoot folder;
    int count = 0;
    std::unique_ptr<simhost::LoadedLibrary> library;
    std::vector<GSResModule> opened;
};

TEST_F(ResourceText, ReadsTheKitsSyntax) {
#if defined(_WIN32)
    GTEST_SKIP() << "Tavro.apx carries its resources compiled in, not beside it";
#endif
    const GSResModule module = Load(R"(/* A file header comment. */
'STR#' 100 "First { set } of strings" {
/* [  1] */ "with \"quotes\" and \\ backslash"   // a line comment
/* [  2] */ "tab\there" /* [  3] */ "second on the line"
/* [  4] */ "K)" "\xC3\xBC" R"(che"
}
'STR#'   101   "Second"{"alone"}
'GDLG' 7 Palette | close 1 2 30 40 "Title / with slash" {
/* [  1] */ Browser 0 0 30 40
/* [  2] */ Button 3 4 5 6 LargePlain "OK"
}
'MDID' 8 "Identifier" { 0x10 42 }
)");
    ASSERT_NE(module, InvalidResModule);
    EXPECT_EQ(String(module, 100, 1), "with \"quotes\" and \\ backslash");
    EXPECT_EQ(String(module, 100, 2), "tab\there");
    EXPECT_EQ(String(module, 100, 3), "second on the line");
    EXPECT_EQ(String(module, 100, 4), "K\xC3\xBC" "che");
    EXPECT_EQ(String(module, 100, 5), "(none)");
    EXPECT_EQ(String(module, 101, 1), "alone");
    RS::DialogDescription dialog;
    ASSERT_TRUE(RS::GetDialogDescription(module, 7, &dialog));
    EXPECT_EQ(dialog.flags, (std::vector<std::string>{"Palette", "close"}));
    EXPECT_EQ(dialog.title, "Title / with slash");
    EXPECT_EQ((std::vector<Int32>{dialog.x, dialog.y, dialog.width, dialog.height}), (std::vector<Int32>{1, 2, 30, 40}));
    ASSERT_EQ(dialog.items.size(), 2u);
    EXPECT_EQ(dialog.items[1].type, "Button");
    EXPECT_EQ(dialog.items[1].id, 2);
    GSHandle numbers = RSLoadResource('MDID', module, 8);
    ASSERT_NE(numbers, nullptr);
    UInt32 mdid[2];
    std::memcpy(mdid, *numbers, sizeof mdid);
    BMKillHandle(&numbers);
    EXPECT_EQ(mdid[0], 16u);
    EXPECT_EQ(mdid[1], 42u);
    EXPECT_EQ(RS::ListResources(module), (std::vector<std::string>{"'STR#' 100", "'STR#' 101", "'GDLG' 7", "'MDID' 8"}));
}

TEST_F(ResourceText, MalformedTextsAreNoResources) {
#if defined(_WIN32)
    GTEST_SKIP() << "Tavro.apx carries its resources compiled in, not beside it";
#endif
    for (const char* text : {"'STR#' 1 \"open\" { \"unterminated }", "'STR#' 1 \"no end\" { \"a\"",
                             "/* unterminated comment", "'STR#' x \"bad id\" { }", "\"no type\" 1 { }",
                             "'STR#' 1 \"nested\" { { } }"})
        EXPECT_EQ(Load(text), InvalidResModule) << text;
}

}  // namespace
}  // namespace tavro::testing
