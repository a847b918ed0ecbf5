// Reading the DevTools pipe: 100 MiB of NUL-separated messages through a
// real pipe in 64 KiB reads, cut into whole messages by the simulator's
// framing, against the same bytes read through the same pipe and only
// counted (the pipe's own cost), measured in the same run. Rounds alternate
// between the two and the medians are compared (framed_per_raw); the
// framing is linear when the ratio stays near 1 for messages of any length.
//   build/linux/bench/bench_pipe_read

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "browser/MessageFrames.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kTotalBytes = 100u << 20;
constexpr std::size_t kReadBytes = 1u << 16;

// Writes `count` messages of `length` bytes, each with its separator.
void WriteMessages(int fd, std::size_t length, std::size_t count) {
    std::string message(length, 'x');
    message.push_back('\0');
    for (std::size_t i = 0; i < count; ++i) {
        const char* data = message.data();
        std::size_t left = message.size();
        while (left > 0) {
            const ssize_t written = write(fd, data, left);
            if (written <= 0) return;
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
}

// Seconds to read everything, framed or only counted; the messages seen.
double ReadAll(std::size_t length, std::size_t count, bool framed, std::size_t& messages) {
    int ends[2];
    if (pipe(ends) != 0) return 0;
    std::thread writer([&] {
        WriteMessages(ends[1], length, count);
        close(ends[1]);
    });
    std::vector<char> chunk(kReadBytes);
    hostsim::MessageFrames frames;
    messages = 0;
    std::size_t bytes = 0;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const ssize_t got = read(ends[0], chunk.data(), chunk.size());
        if (got <= 0) break;
        if (framed) {
            frames.Append(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
            while (std::optional<std::string> message = frames.Next()) {
                bytes += message->size();
                ++messages;
            }
        } else {
            bytes += static_cast<std::size_t>(got);
            messages += static_cast<std::size_t>(std::count(chunk.data(), chunk.data() + got, '\0'));
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    close(ends[0]);
    return bytes == 0 ? 0 : seconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    struct Case {
        const char* name;
        std::size_t length;
    };
    const Case cases[] = {
        {"one 100 MiB message", kTotalBytes},
        {"four 25 MiB pieces", kTotalBytes / 4},
        {"1 MiB messages", 1u << 20},
        {"1 KiB messages", 1u << 10},
    };
    constexpr int kRounds = 5;
    for (const Case& c : cases) {
        const std::size_t count = kTotalBytes / c.length;
        std::vector<double> raw, framed;
        std::size_t rawMessages = 0, framedMessages = 0;
        for (int round = 0; round < kRounds; ++round) {
            raw.push_back(ReadAll(c.length, count, false, rawMessages));
            framed.push_back(ReadAll(c.length, count, true, framedMessages));
        }
        const double rawSeconds = Median(raw), framedSeconds = Median(framed);
        std::printf("%-22s raw %.3f s  framed %.3f s  framed_per_raw %.2f%s\n", c.name, rawSeconds, framedSeconds,
                    framedSeconds / rawSeconds, framedMessages == count ? "" : "  (messages lost)");
    }
    return 0;
}
