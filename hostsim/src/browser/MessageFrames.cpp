#include "browser/MessageFrames.h"

namespace hostsim {

void MessageFrames::Append(std::string_view bytes) {
    // Handed-out bytes go once they are most of the buffer: each byte is
    // moved at most once more.
    if (start_ > 0 && start_ >= buffer_.size() - start_) {
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(bytes.data(), bytes.size());
}

std::optional<std::string> MessageFrames::Next() {
    const std::size_t end = buffer_.find('\0', scanned_);
    if (end == std::string::npos) {
        scanned_ = buffer_.size();
        return std::nullopt;
    }
    std::string message;
    if (start_ == 0 && end + 1 == buffer_.size()) {
        // The whole buffer is one message (a long one, as a rule): no copy.
        buffer_.pop_back();
        message = std::move(buffer_);
        buffer_.clear();
        start_ = scanned_ = 0;
        return message;
    }
    message.assign(buffer_, start_, end - start_);
    start_ = scanned_ = end + 1;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = scanned_ = 0;
    }
    return message;
}

}  // namespace hostsim
