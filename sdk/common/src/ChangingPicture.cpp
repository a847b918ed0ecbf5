/*
 * Makes many different pictures out of one encoded PNG or TIFF by changing a few bytes of a copy,
 * without decoding it to pixels or encoding it again. OfPng and OfTiff look for sites, places near
 * the end of the picture data where other bits of the same length can stand, and keep the file as
 * a template. Picture reads its number as digits, one per site, and flips the chosen bits in a
 * copy of that template. A PNG's Adler-32 and CRC-32 are then corrected from the differences
 * alone, so the cost beyond the copy depends on the sites and not on the picture's size.
 */
#include "simhost/ChangingPicture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>

namespace simhost {
namespace {

constexpr std::uint32_t kAdlerBase = 65521;
constexpr std::size_t kMostSites = 16;      // 4^16 pictures: more than a session exports
// More than kMostSites, since later matches strike candidates out and some have no other code of
// their length.
constexpr std::size_t kLatestLiterals = 64;  // candidates followed through the stream's end

std::uint32_t ReadBig32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// CRC-32 as PNG uses it (reflected, polynomial 0xedb88320).
const std::array<std::uint32_t, 256>& CrcTable() {
    // Built once, on the first call. Entry n is what byte n alone does to the CRC, with no
    // inversion at either end, which is the form that differences between two CRCs need.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// a * b modulo the CRC polynomial, both in the reflected form.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
    // In the reflected form bit 31 stands for x^0, so m walks a from its lowest power up while b
    // is multiplied by x at each step. a must not be zero, because the loop ends only at a's last
    // set bit; the powers of x passed here never are.
    std::uint32_t m = 1u << 31, product = 0;
    for (;;) {
        if (a & m) {
            product ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        m >>= 1;
        // The bit shifted out would be x^32, which the polynomial folds back into the lower
        // powers.
        b = b & 1 ? (b >> 1) ^ 0xedb88320u : b >> 1;
    }
    return product;
}

// x^(8 * bytes): what that many zero bytes after a change do to its effect.
std::uint32_t ZeroBytesFactor(std::uint64_t bytes) {
    // Square and multiply: power runs through x^8, x^16, x^32 and so on, and the set bits of the
    // count choose which are multiplied in. For 5 bytes (binary 101) that is x^8 * x^32 = x^40.
    std::uint32_t result = 1u << 31, power = 1u << 23;  // x^0, x^8
    for (; bytes; bytes >>= 1) {
        if (bytes & 1) result = MultiplyModP(power, result);
        power = MultiplyModP(power, power);
    }
    return result;
}

// The compressed stream as a reader takes it: the IDAT chunks' data in
// order, each piece with its place in the file.
struct Piece {
    // Pieces are added in file order, so streamBegin never decreases; FileByte's search depends on
    // that.
    std::size_t streamBegin, fileBegin, length;
};

// Reads the stream from each byte's lowest bit up, as deflate packs it. Peek, Take and Skip report
// no shortage themselves, so callers ask Has first or, as Decode does, right after peeking.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& data) : data_(data) {}
    bool Has(std::size_t bits) const { return position_ + bits <= data_.size() * 8; }
    std::uint32_t Peek(int bits) const {
        std::uint64_t v = 0;
        const std::size_t byte = position_ >> 3;
        // Near the end fewer than eight bytes are loaded and the missing bits read as zero, which
        // lets Decode peek a full maxBits for a shorter last code.
        const std::size_t available = std::min<std::size_t>(8, data_.size() - std::min(byte, data_.size()));
        std::memcpy(&v, data_.data() + byte, available);  // little-endian hosts only, as both legs are
        return static_cast<std::uint32_t>(v >> (position_ & 7)) & ((1u << bits) - 1);
    }
    std::uint32_t Take(int bits) {
        const std::uint32_t v = Peek(bits);
        position_ += bits;
        return v;
    }
    void Skip(std::size_t bits) { position_ += bits; }
    // Rounds up to a whole byte: bit 17 becomes 24, bit 16 stays.
    void Align() { position_ = (position_ + 7) & ~std::size_t(7); }
    std::size_t Position() const { return position_; }

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t position_ = 0;
};

// Deflate sends Huffman codes highest bit first but other fields lowest bit first. Reversing a
// code (110 becomes 011) lets peeked bits index the table directly.
std::uint32_t Reversed(std::uint32_t code, int bits) {
    std::uint32_t r = 0;
    for (int i = 0; i < bits; ++i, code >>= 1) r = r << 1 | (code & 1);
    return r;
}

// A canonical Huffman code: a lookup by the next bits, and each symbol's
// code as it lies in the stream.
struct Huffman {
    int maxBits = 0;
    // Symbol 65 with an 8-bit code is stored as 65 * 16 + 8 = 1048.
    std::vector<std::uint32_t> table;  // symbol << 4 | length; length 0 is no code
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint32_t> codes;  // reversed, as read

    // Assigns the codes from their lengths alone, each at most 15. An incomplete code is accepted:
    // its unfilled table entries stay 0 and Decode answers -1 for them.
    bool Build(const std::uint8_t* bitLengths, int count) {
        lengths.assign(bitLengths, bitLengths + count);
        codes.assign(count, 0);
        int counts[16] = {};
        for (int i = 0; i < count; ++i) counts[lengths[i]]++;
        // Symbols of length 0 have no code and must not shift the first code of length 1.
        counts[0] = 0;
        maxBits = 0;
        for (int b = 1; b < 16; ++b)
            if (counts[b]) maxBits = b;
        if (maxBits == 0) return true;  // an unused distance code
        int next[16] = {};
        // The first code of each length follows from the counts of the shorter ones. Lengths 2, 1,
        // 3, 3 give next[1] = 0, next[2] = binary 10 and next[3] = binary 110.
        for (int b = 1, code = 0; b < 16; ++b) {
            code = (code + counts[b - 1]) << 1;
            next[b] = code;
        }
        table.assign(std::size_t(1) << maxBits, 0);
        for (int s = 0; s < count; ++s) {
            const int len = lengths[s];
            if (!len) continue;
            if (next[len] >= (1 << len)) return false;  // oversubscribed
            codes[s] = Reversed(next[len]++, len);
            // Each index whose low len bits are this code gets the entry, whatever follows it:
            // with maxBits 3, the one-bit code 0 fills 0, 2, 4 and 6.
            for (std::uint32_t i = codes[s]; i < table.size(); i += 1u << len) table[i] = std::uint32_t(s) << 4 | len;
        }
        return true;
    }
    // -1 when the bits are no code.
    int Decode(BitReader& in) const {
        if (maxBits == 0) return -1;
        const std::uint32_t entry = table[in.Peek(maxBits)];
        const int len = entry & 15;
        // The peeked bits may include padding from beyond the end, so a code counts only if all
        // its bits are really there.
        if (!len || !in.Has(len)) return -1;
        in.Skip(len);
        return static_cast<int>(entry >> 4);
    }
};

// Indexed by symbol - 257, with the extra bits added to the base: symbol 265 has base 11 and one
// extra bit, so it means 11 or 12.
constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A literal that may become a site: where it lies and which block's code it used.
struct Literal {
    // Index in the uncompressed data, which decides row starts, overlap with matches and the
    // weight in Adler-32; bitPosition is in the compressed stream.
    std::uint64_t dataIndex;
    std::size_t bitPosition;
    std::uint8_t value;
    int block;  // index into the blocks' literal codes; -1 for a stored block
};

// Positions here count from the start of the joined stream; OfPng turns them into places in the
// file.
struct Inflated {
    std::vector<ChangingPicture::Site> sites;
    std::uint64_t dataLength = 0;
    std::size_t adlerByte = 0;  // in the stream
};

// Walks the zlib stream without producing its data: it only counts the
// data's bytes and follows the latest literals no match has copied yet.
// Filter-type bytes (the first of each row) must keep their value.
std::optional<Inflated> FindSites(const std::vector<std::uint8_t>& stream, std::uint64_t rowBytes) {
    // The size covers the two header bytes and the four of Adler-32. Compression method 8 is
    // required, the header must be a multiple of 31, and a stream with a preset dictionary is
    // refused.
    if (stream.size() < 6 || (stream[0] & 0x0f) != 8 || (stream[0] << 8 | stream[1]) % 31 || (stream[1] & 0x20))
        return std::nullopt;
    BitReader in(stream);
    in.Skip(16);
    std::deque<Literal> latest;
    // Kept for all blocks, because a candidate can outlive the block whose code it used.
    std::vector<std::vector<std::pair<std::uint8_t, std::uint32_t>>> blockLiterals;  // per block: (length, code) of 0..255
    std::uint64_t out = 0;
    // Called before out moves on, so out is the literal's own index. A row's first byte is counted
    // but never becomes a candidate.
    auto noteLiteral = [&](std::size_t bitPosition, std::uint8_t value, int block) {
        if (out % rowBytes != 0) {
            latest.push_back({out, bitPosition, value, block});
            if (latest.size() > kLatestLiterals) latest.pop_front();
        }
        ++out;
    };
    bool last = false;
    while (!last) {
        if (!in.Has(3)) return std::nullopt;
        last = in.Take(1);
        const std::uint32_t type = in.Take(2);
        if (type == 0) {
            // A stored block's length and its complement start on a byte boundary.
            in.Align();
            if (!in.Has(32)) return std::nullopt;
            const std::uint32_t length = in.Take(16), inverse = in.Take(16);
            if ((length ^ 0xffff) != inverse || !in.Has(std::size_t(length) * 8)) return std::nullopt;
            // Only the last few bytes can still be among the latest literals.
            const std::uint32_t skipped = length > kLatestLiterals ? length - kLatestLiterals : 0;
            // Skipped bytes are only counted, and older candidates go with them. A block of 1000
            // bytes skips 936 and notes the last 64.
            if (skipped) {
                latest.clear();
                in.Skip(std::size_t(skipped) * 8);
                out += skipped;
            }
            for (std::uint32_t i = skipped; i < length; ++i) {
                const std::size_t at = in.Position();
                noteLiteral(at, static_cast<std::uint8_t>(in.Take(8)), -1);
            }
            continue;
        }
        if (type == 3) return std::nullopt;
        Huffman literals, distances;
        // The largest header fits exactly: 288 literal and length codes plus 32 distance codes.
        std::uint8_t bitLengths[320] = {};
        if (type == 1) {
            for (int i = 0; i < 288; ++i) bitLengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            literals.Build(bitLengths, 288);
            // Two of the 32 five-bit codes are left out; they have no table entry and decode to
            // -1.
            std::fill(bitLengths, bitLengths + 30, 5);
            distances.Build(bitLengths, 30);
        } else {
            if (!in.Has(14)) return std::nullopt;
            const int literalCount = in.Take(5) + 257, distanceCount = in.Take(5) + 1, lengthCount = in.Take(4) + 4;
            static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
            std::uint8_t lengthLengths[19] = {};
            if (!in.Has(std::size_t(lengthCount) * 3)) return std::nullopt;
            for (int i = 0; i < lengthCount; ++i) lengthLengths[kOrder[i]] = static_cast<std::uint8_t>(in.Take(3));
            Huffman lengthCode;
            if (!lengthCode.Build(lengthLengths, 19)) return std::nullopt;
            // Both codes' lengths form one run, so a repeat may cross from the literals into the
            // distances.
            for (int i = 0; i < literalCount + distanceCount;) {
                const int symbol = lengthCode.Decode(in);
                if (symbol < 0) return std::nullopt;
                if (symbol < 16) {
                    bitLengths[i++] = static_cast<std::uint8_t>(symbol);
                    continue;
                }
                // Seven bits is the widest repeat count. Asking for them before a narrower one
                // refuses no complete stream, as at least the checksum still follows.
                if (!in.Has(7)) return std::nullopt;
                int repeat = 0;
                std::uint8_t value = 0;
                if (symbol == 16) {
                    if (i == 0) return std::nullopt;
                    value = bitLengths[i - 1];
                    repeat = 3 + in.Take(2);
                } else {
                    repeat = symbol == 17 ? 3 + in.Take(3) : 11 + in.Take(7);
                }
                if (i + repeat > literalCount + distanceCount) return std::nullopt;
                while (repeat--) bitLengths[i++] = value;
            }
            if (!literals.Build(bitLengths, literalCount) || !distances.Build(bitLengths + literalCount, distanceCount))
                return std::nullopt;
        }
        const int block = static_cast<int>(blockLiterals.size());
        auto& codes = blockLiterals.emplace_back(256);
        for (int s = 0; s < 256 && s < static_cast<int>(literals.lengths.size()); ++s)
            codes[s] = {literals.lengths[s], literals.codes[s]};
        for (;;) {
            const std::size_t at = in.Position();
            const int symbol = literals.Decode(in);
            if (symbol < 0) return std::nullopt;
            if (symbol < 256) {
                noteLiteral(at, static_cast<std::uint8_t>(symbol), block);
                continue;
            }
            if (symbol == 256) break;
            // The fixed code also defines symbols 286 and 287, which stand for no length. 13 bits
            // cover the length's extra bits, at most 5.
            if (symbol > 285 || !in.Has(13)) return std::nullopt;
            const std::uint32_t length = kLengthBase[symbol - 257] + in.Take(kLengthExtra[symbol - 257]);
            const int code = distances.Decode(in);
            if (code < 0 || code > 29 || !in.Has(13)) return std::nullopt;
            const std::uint32_t distance = kDistanceBase[code] + in.Take(kDistanceExtra[code]);
            // A match cannot copy from before the start of the data.
            if (distance > out) return std::nullopt;
            // A literal this match copies is no longer free to change.
            const std::uint64_t from = out - distance, to = from + length;
            if (!latest.empty() && to > latest.front().dataIndex) {
                latest.erase(std::remove_if(latest.begin(), latest.end(),
                                            [&](const Literal& l) { return l.dataIndex >= from && l.dataIndex < to; }),
                             latest.end());
            }
            out += length;
        }
    }
    // Adler-32 starts at the first whole byte after the last block.
    in.Align();
    Inflated result;
    result.dataLength = out;
    result.adlerByte = in.Position() / 8;
    if (result.adlerByte + 4 > stream.size()) return std::nullopt;
    // Newest first, so the sites lie as near the end of the data as the candidates allow.
    for (auto l = latest.rbegin(); l != latest.rend() && result.sites.size() < kMostSites; ++l) {
        ChangingPicture::Site site;
        site.bitPosition = l->bitPosition;
        site.dataIndex = l->dataIndex;
        if (l->block < 0) {
            site.bits = 8;
            // A stored byte can take any value. Flip 0 comes first because choice 0 must be the
            // template's own value.
            for (std::uint8_t flip : {0, 1, 2, 3}) {
                site.codes.push_back(l->value ^ flip);
                site.values.push_back(l->value ^ flip);
            }
        } else {
            const auto& codes = blockLiterals[l->block];
            site.bits = codes[l->value].first;
            site.codes.push_back(codes[l->value].second);
            site.values.push_back(l->value);
            // Only codes of the same length qualify; another length would shift all the bits after
            // it. The lowest byte values that fit are taken, up to three besides the template's
            // own.
            for (int v = 0; v < 256 && site.codes.size() < 4; ++v) {
                if (v != l->value && codes[v].first == site.bits) {
                    site.codes.push_back(codes[v].second);
                    site.values.push_back(static_cast<std::uint8_t>(v));
                }
            }
            if (site.codes.size() < 2) continue;
        }
        result.sites.push_back(std::move(site));
    }
    if (result.sites.empty()) return std::nullopt;
    return result;
}

std::size_t FileByte(const std::vector<Piece>& pieces, std::size_t streamByte) {
    // Finds the last piece beginning at or before the byte, which also passes over empty IDAT
    // chunks. The first piece begins at 0, so stepping back is valid.
    auto piece = std::upper_bound(pieces.begin(), pieces.end(), streamByte,
                                  [](std::size_t b, const Piece& p) { return b < p.streamBegin; });
    --piece;
    return piece->fileBegin + (streamByte - piece->streamBegin);
}

}  // namespace

// Joins the IDAT data into one stream, finds sites in it and maps them back to the file. Answers
// nothing for an interlaced PNG, a malformed one, or one that offers no site.
std::optional<ChangingPicture> ChangingPicture::OfPng(std::vector<std::uint8_t> png) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 + 25 || std::memcmp(png.data(), kSignature, 8) != 0) return std::nullopt;
    ChangingPicture picture;
    std::vector<std::uint8_t> stream;
    std::vector<Piece> pieces;
    std::uint64_t rowBytes = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBig32(&png[at]);
        // The loop condition guarantees 12 bytes from at, so the subtraction cannot wrap; the
        // check keeps data and CRC inside the file.
        if (length > png.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* data = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            const std::uint64_t width = ReadBig32(data);
            const int depth = data[8], colour = data[9], interlace = data[12];
            static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            if (interlace != 0 || colour > 6 || kChannels[colour] == 0) return std::nullopt;
            // One filter byte plus the pixels' bits rounded up to bytes: 100 pixels of 8-bit RGB
            // take 1 + 300 = 301.
            rowBytes = 1 + (width * kChannels[colour] * depth + 7) / 8;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            pieces.push_back({stream.size(), at + 8, length});
            // A chunk's CRC covers its type and data but not its length field, and is stored right
            // at end.
            picture.chunks_.push_back({at + 4, at + 8 + length});
            stream.insert(stream.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (rowBytes == 0 || pieces.empty()) return std::nullopt;
    std::optional<Inflated> found = FindSites(stream, rowBytes);
    if (!found) return std::nullopt;
    stream = {};
    picture.png_ = true;
    picture.dataLength_ = found->dataLength;
    // Looked up byte by byte, because the checksum itself may be split between two chunks.
    for (int i = 0; i < 4; ++i) picture.adlerAt_[i] = FileByte(pieces, found->adlerByte + i);
    // Sites name bits of the file from here on.
    for (ChangingPicture::Site& site : found->sites) {
        // A 9-bit code at bit 30 ends at bit 38, so it touches bytes 3 and 4.
        const std::size_t firstByte = site.bitPosition / 8, lastByte = (site.bitPosition + site.bits - 1) / 8;
        const std::size_t firstFile = FileByte(pieces, firstByte), lastFile = FileByte(pieces, lastByte);
        // A code across two chunks: its bits are not contiguous in the file.
        if (lastFile - firstFile != lastByte - firstByte) continue;
        site.bitPosition = firstFile * 8 + site.bitPosition % 8;
        picture.sites_.push_back(std::move(site));
    }
    if (picture.sites_.empty()) return std::nullopt;
    picture.template_ = std::make_shared<const SpilledBytes>(png);
    return picture;
}

// Takes an uncompressed TIFF in either byte order and makes sites of the last bytes of its last
// listed strip. There is no checksum to keep, so whole bytes can change.
std::optional<ChangingPicture> ChangingPicture::OfTiff(std::vector<std::uint8_t> tiff) {
    if (tiff.size() < 8) return std::nullopt;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
    auto read = [&](std::size_t at, int bytes) -> std::uint64_t {
        // All ones marks a read past the end; no 2- or 4-byte field can hold that value.
        if (at + bytes > tiff.size()) return ~std::uint64_t(0);
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t(tiff[at + (little ? i : bytes - 1 - i)]) << (8 * i);
        return v;
    };
    if (read(2, 2) != 42) return std::nullopt;
    const std::uint64_t ifd = read(4, 4);
    const std::uint64_t entries = read(ifd, 2);
    if (entries == ~std::uint64_t(0)) return std::nullopt;
    std::map<int, std::vector<std::uint64_t>> values;
    std::uint64_t compression = 1, samples = 1;
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::size_t at = ifd + 2 + e * 12;
        const std::uint64_t tag = read(at, 2), type = read(at + 2, 2), count = read(at + 4, 4);
        if (tag == ~std::uint64_t(0) || count == ~std::uint64_t(0) || count > tiff.size()) return std::nullopt;
        const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (!size) continue;
        // Values that fit in four bytes stand in the entry itself, otherwise the entry holds their
        // offset: two 16-bit values are inline, two 32-bit ones are elsewhere.
        const std::size_t first = count * size <= 4 ? at + 8 : read(at + 8, 4);
        if (tag == 259) compression = read(first, size);
        if (tag == 277) samples = read(first, size);
        if (tag != 273 && tag != 279) continue;
        auto& list = values[static_cast<int>(tag)];
        for (std::uint64_t i = 0; i < count; ++i) list.push_back(read(first + i * size, size));
    }
    const auto& offsets = values[273];
    const auto& counts = values[279];
    if (compression != 1 || offsets.empty() || offsets.size() != counts.size()) return std::nullopt;
    const std::uint64_t begin = offsets.back(), end = begin + counts.back();
    if (begin >= end || end > tiff.size()) return std::nullopt;
    ChangingPicture picture;
    // The strip's last colour samples: alpha stays, so the picture changes as
    // a view does and not in its transparency.
    for (std::uint64_t at = end; at > begin && picture.sites_.size() < kMostSites;) {
        --at;
        // Counted from the strip's start: in an 8-byte strip of four samples, bytes 3 and 7 are
        // passed over.
        if (samples == 4 && (at - begin) % 4 == 3) continue;
        Site site;
        site.bitPosition = at * 8;
        site.bits = 8;
        for (std::uint8_t flip : {0, 1, 2, 3}) site.codes.push_back(tiff[at] ^ flip);
        site.values.assign(site.codes.begin(), site.codes.end());
        picture.sites_.push_back(std::move(site));
    }
    if (picture.sites_.empty()) return std::nullopt;
    picture.template_ = std::make_shared<const SpilledBytes>(tiff);
    return picture;
}

// The product of the sites' choices, held at the largest 64-bit value instead of overflowing.
// Sixteen sites of four choices give 4294967296.
std::uint64_t ChangingPicture::Count() const {
    std::uint64_t count = 1;
    for (const Site& site : sites_) {
        if (count > (~std::uint64_t(0)) / site.codes.size()) return ~std::uint64_t(0);
        count *= site.codes.size();
    }
    return count;
}

// Picture 0 is the template itself, and numbers from Count() on repeat earlier pictures. With four
// choices per site, n = 6 takes choice 2 at the first site and 1 at the second. Nothing when the
// template fails to read.
std::optional<std::vector<std::uint8_t>> ChangingPicture::Picture(std::uint64_t n) const {
    std::optional<std::vector<std::uint8_t>> copy = template_->Copy();
    if (!copy) return std::nullopt;
    std::vector<std::uint8_t>& bytes = *copy;
    std::map<std::size_t, std::uint8_t> changed;  // file byte -> the bits flipped in it
    std::uint32_t adlerA = 0, adlerB = 0;
    if (png_) {
        std::uint32_t adler = 0;
        for (std::size_t at : adlerAt_) adler = adler << 8 | bytes[at];
        adlerA = adler & 0xffff;
        adlerB = adler >> 16;
    }
    for (const Site& site : sites_) {
        const std::size_t choice = n % site.codes.size();
        // Divided before the skip below, so a site left unchanged still uses up its digit.
        n /= site.codes.size();
        if (choice == 0) continue;
        const std::uint32_t flips = site.codes[0] ^ site.codes[choice];
        for (int b = 0; b < site.bits; ++b) {
            if (!(flips >> b & 1)) continue;
            const std::size_t bit = site.bitPosition + b;
            bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
            // Combined by exclusive or, since two short codes can share a byte.
            changed[bit / 8] ^= std::uint8_t(1u << (bit % 8));
        }
        if (png_) {
            // The base is added before subtracting to stay above zero: going from 5 to 4 gives
            // 65520, which is -1 modulo the base.
            const std::uint32_t delta = (site.values[choice] + kAdlerBase - site.values[0]) % kAdlerBase;
            adlerA = (adlerA + delta) % kAdlerBase;
            // The second sum adds up the first after each byte, so a byte counts once for itself
            // and once for each one after it: index 990 of 1000 counts 10 times.
            adlerB = static_cast<std::uint32_t>((adlerB + std::uint64_t(delta) * ((dataLength_ - site.dataIndex) % kAdlerBase)) % kAdlerBase);
        }
    }
    if (!png_) return copy;
    const std::uint32_t adler = adlerB << 16 | adlerA;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t value = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
        // Adler-32 lies inside the IDAT data, so its own changes must enter the CRC step below.
        // The old byte is needed here, before it is overwritten.
        changed[adlerAt_[i]] ^= bytes[adlerAt_[i]] ^ value;
        bytes[adlerAt_[i]] = value;
    }
    // CRC-32 is linear: each flipped byte changes a chunk's CRC by its own
    // effect carried through the bytes after it.
    std::map<std::size_t, std::uint32_t> crcFlips;  // chunk -> CRC change
    for (const auto& [at, flip] : changed) {
        if (!flip) continue;
        auto chunk = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                      [](std::size_t a, const Guarded& g) { return a < g.begin; });
        --chunk;
        // The byte's effect is carried through the bytes between it and the chunk's end; for the
        // last data byte that count is 0 and the factor is 1.
        crcFlips[chunk - chunks_.begin()] ^=
            MultiplyModP(ZeroBytesFactor(chunk->end - 1 - at), CrcTable()[flip]);
    }
    for (const auto& [index, flip] : crcFlips) {
        const std::size_t at = chunks_[index].end;
        // The stored CRC is big-endian and takes the difference by exclusive or; the inversions at
        // its start and end cancel out between the two pictures.
        for (int i = 0; i < 4; ++i) bytes[at + i] ^= static_cast<std::uint8_t>(flip >> (24 - 8 * i));
    }
    return copy;
}

}  // namespace simhost
