#pragma once
// The NUL-separated messages of a byte stream, however the stream is cut on
// the way. Each byte is looked at once: after a read only the new bytes are
// searched for the separator, and what was handed out is dropped in bulk, so
// a message of hundreds of megabytes costs its length, not its square.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace hostsim {

class MessageFrames {
public:
    void Append(std::string_view bytes);
    // The next whole message, without its separator; nothing until one is whole.
    std::optional<std::string> Next();
    // Bytes received that belong to no whole message yet.
    std::size_t Pending() const { return buffer_.size() - start_; }

private:
    std::string buffer_;
    std::size_t start_ = 0;    // where the next message begins
    std::size_t scanned_ = 0;  // bytes before this hold no separator after start_
};

}  // namespace hostsim
