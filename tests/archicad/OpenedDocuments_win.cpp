#include "OpenedDocuments.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "tavro/Utf.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

void SetDefaultValue(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create the registry key of the test association");
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LONG set = RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    if (set != ERROR_SUCCESS) throw std::runtime_error("cannot set the registry value of the test association");
}

std::string Windows(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

// Wine's shell finds associations under HKEY_CLASSES_ROOT; it does not read
// the per-user Software\Classes. Each object has its own extension, so two
// test runs sharing a Wine prefix never meet.
struct OpenedDocuments::Impl {
    Impl() {
        std::random_device random;
        const std::string tag = std::to_string(random()) + std::to_string(random());
        extension = ".tavrotest" + tag;
        progId = L"Tavro.TestDocument." + Wide(tag);
        log = fs::temp_directory_path() / ("tavro-shell-log-" + tag);
        fs::create_directories(log);
        const std::wstring command = L"\"" + Wide(Windows(TAVRO_SHELL_RECORDER)) + L"\" \"" + log.wstring() +
                                     L"\" \"%1\"";
        SetDefaultValue(Wide(extension), progId);
        SetDefaultValue(progId + L"\\shell\\open\\command", command);
    }
    ~Impl() {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(extension).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, progId.c_str());
        std::error_code ignored;
        fs::remove_all(log, ignored);
    }

    // Records named by creation time, then process id: first started first.
    std::vector<fs::path> Records() const {
        std::vector<fs::path> records;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(log, error))
            if (entry.path().extension() == ".txt") records.push_back(entry.path());
        std::sort(records.begin(), records.end());
        return records;
    }

    std::string extension;
    std::wstring progId;
    fs::path log;
};

OpenedDocuments::OpenedDocuments(acsim::SimulatedArchicad&) : impl_(new Impl) {}
OpenedDocuments::~OpenedDocuments() = default;

const std::string& OpenedDocuments::Extension() const { return impl_->extension; }

// The shell starts each program and returns; they finish on their own time.
// The deadline only ends a failing run: a loaded machine can hold up Wine's
// process starts for a long while.
std::vector<std::string> OpenedDocuments::Wait(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    std::vector<fs::path> records = impl_->Records();
    while (records.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        records = impl_->Records();
    }
    std::vector<std::string> paths;
    for (const fs::path& record : records) {
        std::ifstream in(record, std::ios::binary);
        paths.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return paths;
}

}  // namespace tavro::testing
