/*
 * Turns the path of a request into a file of the page folder or a refusal with its status. Answer
 * cuts off the query, decodes the escapes, applies the dot-file rule, resolves links and "..",
 * compares the result with the folder and only then reads the file whole. Nothing is cached, so
 * each answer shows the file as it is on disk at that moment.
 */
#include "serving/PageFiles.h"

#include <fstream>
#include <sstream>

namespace hostsim {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing for a bad escape or a NUL, which no file name holds: "/a%00.png"
// must not name "/a".
std::optional<std::string> PercentDecode(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must be there: in "a%2" the index 1 + 2 reaches the size 3, so it is
            // malformed. "%2e" gives 2 * 16 + 14 = 46, a dot.
            if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return std::nullopt;
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
        if (decoded.back() == '\0') return std::nullopt;
    }
    return decoded;
}

// A name beginning with a dot anywhere along the path.
bool NamesADotFile(const std::string& path) {
    // Works on decoded text, so "%2eenv" is caught like ".env". "a/.git/x" and ".." match too;
    // "app.js" does not.
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] == '.' && (at == 0 || path[at - 1] == '/')) return true;
    }
    return false;
}

PageAnswer Refusal(int status, const char* reason) { return PageAnswer{status, reason, std::nullopt}; }

}  // namespace

// The folder is made absolute with its links resolved because Answer compares it part by part with
// a path resolved the same way.
PageFiles::PageFiles(std::filesystem::path folder, std::string start, bool serveDotfiles)
    : folder_(std::filesystem::weakly_canonical(std::filesystem::absolute(folder))),
      start_(std::move(start)),
      serveDotfiles_(serveDotfiles) {}

std::string PageFiles::PathOf(const std::string& address) {
    std::size_t scheme = address.find("://");
    std::size_t start = scheme == std::string::npos ? 0 : address.find('/', scheme + 3);
    if (start == std::string::npos) return "/";
    std::size_t end = address.find_first_of("?#", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string PageFiles::ContentTypeOf(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html" || extension == ".htm") return "text/html; charset=utf-8";
    // Browsers refuse module scripts that do not come with a JavaScript type.
    if (extension == ".js" || extension == ".mjs") return "text/javascript; charset=utf-8";
    if (extension == ".css") return "text/css; charset=utf-8";
    if (extension == ".json") return "application/json";
    if (extension == ".svg") return "image/svg+xml";
    if (extension == ".png") return "image/png";
    if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
    if (extension == ".ico") return "image/x-icon";
    return "application/octet-stream";
}

PageAnswer PageFiles::Answer(const std::string& addressPath) const {
    static const PageAnswer kNotFound = Refusal(404, "HTTP 404 Not Found");
    // The query is cut before decoding, so an escaped question mark stays in the name:
    // "/a%3Fb.js?v=2" names "a?b.js".
    std::optional<std::string> decoded = PercentDecode(addressPath.substr(0, addressPath.find_first_of("?#")));
    if (!decoded) return Refusal(400, "HTTP 400 Bad Request (a malformed path)");
    // Leading slashes must go: joining a folder with an absolute path would drop the folder and
    // keep only that path.
    std::string path = std::move(*decoded);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (!serveDotfiles_ && NamesADotFile(path)) {
        return Refusal(403, "HTTP 403 Forbidden (a dot-file or dot-folder; --serve-dotfiles serves them)");
    }
    std::filesystem::path file = folder_ / (path.empty() ? start_ : path);
    if (!path.empty() && path.back() == '/') file /= "index.html";
    std::error_code error;
    // Accepts a path whose last parts do not exist; a missing file is noticed when opening it
    // fails.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(file, error);
    if (error) return kNotFound;
    // Refuse anything that leaves the folder ("..", links pointing out).
    auto [folderEnd, unused] = std::mismatch(folder_.begin(), folder_.end(), resolved.begin(), resolved.end());
    (void)unused;
    // Reaching the folder's end means all its parts lead the resolved path. Comparing parts rather
    // than text keeps "/w/page2/a" out of "/w/page".
    if (folderEnd != folder_.end()) return kNotFound;
    // A folder named without its trailing slash gets its index.html as well.
    if (std::filesystem::is_directory(resolved, error)) resolved /= "index.html";
    std::ifstream stream(resolved, std::ios::binary);
    if (!stream) return kNotFound;
    std::ostringstream body;
    body << stream.rdbuf();
    return PageAnswer{200, {}, PageFile{ContentTypeOf(resolved), body.str()}};
}

}  // namespace hostsim
