/*
 * Encodes a changed picture by reusing the compressed start of an earlier PNG of the same size. Of
 * checks and inflates that first PNG, noting where its deflate blocks end and keeping the last
 * part of its filtered data. Resume finds the first row that differs, steps back to the last block
 * end before it, compresses from there and joins the result to the old bytes. It changes no
 * member, so each call starts from the first picture, not from the one resumed before. Both return
 * nothing when the method does not apply.
 */
#include "simhost/ResumablePng.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace simhost {
namespace {

// The farthest that deflate can refer back, and so the data needed before a point where
// compression resumes.
constexpr std::size_t kWindow = 32768;
// How much of the first stream's end can be resumed: a changing view's
// pictures differ in their last rows, and a block of incompressible rows
// holds about 16 KiB of them.
constexpr std::size_t kResumable = 4u << 20;
constexpr std::size_t kInflateChunk = 1u << 16;

std::uint32_t ReadBig32(const std::uint8_t* p) {
    // The casts come before the shifts: a byte of 128 or more shifted by 24 would not fit an int.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void AppendBig32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    AppendBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // A PNG chunk's CRC covers its type and data but not its length, so it starts at typeAt.
    uLong crc = crc32(0L, out.data() + typeAt, 4);
    crc = crc32_z(crc, data.data(), data.size());
    AppendBig32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::optional<ResumablePng> ResumablePng::Of(const Raster& raster, const std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!raster.Valid() || png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return std::nullopt;
    ResumablePng kept;
    kept.width_ = raster.width;
    kept.height_ = raster.height;
    bool header = false, idatEnded = false;
    std::size_t streamSize = 0;
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = ReadBig32(&png[at]);
        // Written as a subtraction, which the loop condition keeps from going below zero, so a
        // huge length cannot wrap around.
        if (length > png.size() - at - 12) return std::nullopt;
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* data = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // 8-bit RGBA, deflate, adaptive filters, not interlaced.
            if (length != 13 || ReadBig32(data) != std::uint32_t(raster.width) ||
                ReadBig32(data + 4) != std::uint32_t(raster.height) || data[8] != 8 || data[9] != 6 || data[10] != 0 ||
                data[11] != 0 || data[12] != 0)
                return std::nullopt;
            header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (idatEnded) return std::nullopt;  // IDAT chunks must follow each other
            // Records where this part of the zlib stream starts, where it lies in the file and its
            // length, so that Resume can turn a stream position into a file position.
            kept.pieces_.push_back({streamSize, at + 8, length});
            streamSize += length;
            // Moves on with each IDAT chunk and ends just past the CRC of the last.
            kept.afterIdat_ = at + 12 + length;
        } else if (!kept.pieces_.empty()) {
            idatEnded = true;
        }
        at += 12 + length;
    }
    if (!header || kept.pieces_.empty()) return std::nullopt;

    // The inflated data has one filter byte before each row of pixels.
    const std::uint64_t rowBytes = 1 + std::uint64_t(raster.width) * 4;
    const std::uint64_t total = rowBytes * raster.height;
    // At 2000 by 2000 pixels a row takes 8001 bytes and the whole 16,002,000; the last 4,194,304 +
    // 32,768 are kept, so keptFrom_ is 11,774,928. Smaller pictures are kept whole, from 0.
    kept.keptFrom_ = total > kResumable + kWindow ? total - kResumable - kWindow : 0;
    kept.keptData_.reserve(static_cast<std::size_t>(total - kept.keptFrom_));

    std::vector<std::uint8_t> stream;
    stream.reserve(streamSize);
    // The chunks carry one zlib stream cut at arbitrary places, so they are joined before
    // inflating.
    for (const Piece& piece : kept.pieces_) stream.insert(stream.end(), &png[piece.fileBegin], &png[piece.fileBegin] + piece.length);

    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out(kInflateChunk);
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());  // an IDAT stream of over 4 GiB is no view's
    bool ended = false, failed = stream.size() > UINT32_MAX;
    while (!ended && !failed) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        const uLong before = z.total_out;
        // Z_BLOCK makes inflate return at each block's end, and also after the zlib header, which
        // gives a boundary at data offset 0.
        const int result = inflate(&z, Z_BLOCK);
        if (result != Z_OK && result != Z_STREAM_END) {
            failed = true;
            break;
        }
        ended = result == Z_STREAM_END;
        const std::uint64_t produced = z.total_out - before;
        if (z.total_out > total) {
            failed = true;
            break;
        }
        // Only the data from keptFrom_ on is kept.
        if (z.total_out > kept.keptFrom_) {
            // Applies to the piece that straddles keptFrom_: with keptFrom_ 100, 40 bytes before
            // and 90 produced, 60 are skipped and 30 kept.
            const std::uint64_t skip = before < kept.keptFrom_ ? kept.keptFrom_ - before : 0;
            kept.keptData_.insert(kept.keptData_.end(), out.begin() + static_cast<std::ptrdiff_t>(skip),
                                  out.begin() + static_cast<std::ptrdiff_t>(produced));
        }
        // Just after a block's end (and not in the last block): a boundary,
        // usable when the dictionary before it is kept.
        const bool atBoundary = (z.data_type & 128) != 0 && (z.data_type & 64) == 0;
        const std::uint64_t offset = z.total_out;
        if (!ended && atBoundary && offset - std::min<std::uint64_t>(offset, kWindow) >= kept.keptFrom_) {
            // Blocks can end inside a byte; zlib gives the number of bits it has not used in the
            // last byte taken. With 101 bytes consumed and 3 bits unused, the boundary lies in
            // byte 100, whose low 5 bits belong to the old blocks.
            const int unused = z.data_type & 7;
            const std::size_t consumed = stream.size() - z.avail_in;
            if (unused == 0 || consumed > 0) {
                Boundary boundary;
                boundary.streamByte = unused ? consumed - 1 : consumed;
                boundary.bitsInByte = unused ? 8 - unused : 0;
                boundary.dataOffset = offset;
                // The checksum of all data up to here, which Resume extends without reading that
                // data again.
                boundary.adler = static_cast<std::uint32_t>(z.adler);
                kept.boundaries_.push_back(boundary);
            }
        }
        if (!ended && produced == 0 && !atBoundary && z.avail_in == 0) failed = true;  // the stream is cut
    }
    inflateEnd(&z);
    // The data must fill the rows exactly, and without a boundary Resume would have no place to
    // start.
    if (failed || !ended || z.total_out != total || kept.boundaries_.empty()) return std::nullopt;
    kept.raster_ = std::make_shared<const SpilledBytes>(raster.rgba);
    kept.png_ = std::make_shared<const SpilledBytes>(png);
    return kept;
}

std::optional<ResumablePng::Resumed> ResumablePng::Resume(const Raster& raster) const {
    if (!raster.Valid() || raster.width != width_ || raster.height != height_) return std::nullopt;
    const std::optional<std::size_t> differs = raster_->FirstDifference(raster.rgba.data(), raster.rgba.size());
    if (!differs) return std::nullopt;
    const std::size_t pixelRow = static_cast<std::size_t>(width_) * 4;
    Resumed resumed;
    // With 400 bytes per row, a first difference at byte 1,250 lies in row 3. Equal rasters give
    // the full size as offset and so height_, tested below.
    resumed.firstRow = static_cast<int>(*differs / pixelRow);
    std::optional<std::vector<std::uint8_t>> png = png_->Copy();
    if (!png) return std::nullopt;
    if (resumed.firstRow == height_) {
        resumed.png = std::move(*png);  // the same raster: the same encoding
        return resumed;
    }

    const std::uint64_t rowBytes = 1 + std::uint64_t(width_) * 4;
    const std::uint64_t changedAt = rowBytes * resumed.firstRow;
    auto boundary = std::upper_bound(boundaries_.begin(), boundaries_.end(), changedAt,
                                     [](std::uint64_t at, const Boundary& b) { return at < b.dataOffset; });
    if (boundary == boundaries_.begin()) return std::nullopt;  // changed before anything resumable
    // Of adds boundaries in rising order, so this is the last one at or before the changed row.
    // Both offsets are therefore at least keptFrom_, as the subtractions below need.
    --boundary;

    // The data from the boundary on: the first stream's filtered rows up to
    // the change, then the rows from it unfiltered.
    std::vector<std::uint8_t> tail(keptData_.begin() + static_cast<std::ptrdiff_t>(boundary->dataOffset - keptFrom_),
                                   keptData_.begin() + static_cast<std::ptrdiff_t>(changedAt - keptFrom_));
    tail.reserve(tail.size() + static_cast<std::size_t>(rowBytes) * (height_ - resumed.firstRow));
    for (int row = resumed.firstRow; row < height_; ++row) {
        // Filter type 0 stores the row as it is. PNG chooses the filter per row, so these can
        // follow the old filtered rows, which depend only on unchanged rows at or above them.
        tail.push_back(0);
        const std::uint8_t* pixels = raster.rgba.data() + static_cast<std::size_t>(row) * pixelRow;
        tail.insert(tail.end(), pixels, pixels + pixelRow);
    }

    // The stream byte the boundary falls in, found in the file's chunks.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), boundary->streamByte,
                                  [](std::size_t at, const Piece& p) { return at < p.streamBegin; });
    // The first piece begins at stream byte 0, so there is one to step back to.
    --piece;
    const std::size_t inPiece = boundary->streamByte - piece->streamBegin;

    z_stream z{};
    // The negative window size gives bare deflate blocks: the zlib header is already in the reused
    // bytes, and the checksum is added by hand below.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
    const std::size_t dictionary = static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, boundary->dataOffset));
    // Lets the new blocks refer to data before the boundary, which a reader will have inflated by
    // then.
    bool ok = dictionary == 0 ||
              deflateSetDictionary(&z, keptData_.data() + (boundary->dataOffset - dictionary - keptFrom_),
                                   static_cast<uInt>(dictionary)) == Z_OK;
    if (ok && boundary->bitsInByte > 0) {
        const std::uint8_t partial = (*png)[piece->fileBegin + inPiece];
        // Puts the old blocks' bits first in the output, as the shared byte itself is not copied
        // below: with 5 bits, the byte 0xB6 contributes 0x16.
        ok = deflatePrime(&z, boundary->bitsInByte, partial & ((1 << boundary->bitsInByte) - 1)) == Z_OK;
    }
    // The chunk's data before the boundary, then the new blocks.
    std::vector<std::uint8_t> data(png->begin() + static_cast<std::ptrdiff_t>(piece->fileBegin),
                                   png->begin() + static_cast<std::ptrdiff_t>(piece->fileBegin + inPiece));
    const std::size_t before = data.size();
    // A single deflate call must finish the stream, so the buffer has to hold the worst case as
    // well as the primed bits.
    data.resize(before + deflateBound(&z, tail.size()) + 8);
    z.next_in = tail.data();
    z.avail_in = static_cast<uInt>(tail.size());
    z.next_out = data.data() + before;
    z.avail_out = static_cast<uInt>(data.size() - before);
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    // total_out counts only the new bytes, so the copied ones are added.
    data.resize(before + z.total_out);
    deflateEnd(&z);
    if (!ok) return std::nullopt;
    const uLong tailAdler = adler32_z(adler32(0L, Z_NULL, 0), tail.data(), tail.size());
    // Joins the checksum at the boundary with that of tail into one for all the data, which closes
    // the zlib stream.
    AppendBig32(data, static_cast<std::uint32_t>(adler32_combine(boundary->adler, tailAdler, static_cast<z_off_t>(tail.size()))));

    // The file up to that chunk, the chunk anew, and what followed the IDAT chunks.
    const std::vector<std::uint8_t> after(png->begin() + static_cast<std::ptrdiff_t>(afterIdat_), png->end());
    // Also cuts the chunk's old length and type, 8 bytes, since AppendChunk writes new ones. Later
    // IDAT chunks go too; after was copied first because this cut removes it.
    png->resize(piece->fileBegin - 8);
    AppendChunk(*png, "IDAT", data);
    png->insert(png->end(), after.begin(), after.end());
    resumed.png = std::move(*png);
    return resumed;
}

}  // namespace simhost
