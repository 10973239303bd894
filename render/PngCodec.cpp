/*
 * Turns RGBA images into PNG bytes and back in memory, with thin wrappers that do the same for
 * files. Encoding filters the rows, deflates them in one piece with zlib and wraps the result in
 * checksummed chunks. Decoding walks the chunks, gathers the compressed data, inflates it into a
 * buffer whose size the header fixes, undoes the filters in place and widens the pixels to RGBA.
 * The caller's image is replaced only once the checks have passed; a failure returns false with
 * the reason in `error`.
 */
#include "render/PngCodec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace stackfort {
namespace {

constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Images beyond this many pixels are refused rather than allocated on a header's word.
constexpr uint64_t kMaxPixels = 1ull << 28;

// The byte that leads each row. FilterRows writes only kPaeth, while Unfilter must undo all five,
// since other encoders choose freely.
enum Filter : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// PNG stores its integers most significant byte first, whatever the machine's order: 640 goes out
// as 00 00 02 80.
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

uint32_t GetBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Writes length, type, body and checksum. The length counts the body alone, but the checksum also
// covers the type's four bytes.
void PutChunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> body) {
    PutBigEndian32(out, static_cast<uint32_t>(body.size()));
    // An index rather than a pointer, because the inserts below may move the vector's storage.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(body.size() + 4));
    PutBigEndian32(out, static_cast<uint32_t>(crc));
}

// Picks the neighbour closest to left + up - upLeft. With left 100, up 120 and upLeft 100 the
// estimate is 120, so up wins. Ties go to left, then up; the encoder and decoder must break them
// alike or the pixels come back wrong.
uint8_t PaethPredictor(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
    if (toUp <= toUpLeft) return static_cast<uint8_t>(up);
    return static_cast<uint8_t>(upLeft);
}

// Rows with a leading filter byte each, Paeth-filtered: it suits both gradients and flat areas.
std::vector<uint8_t> FilterRows(const Image& image) {
    const size_t stride = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> filtered;
    filtered.reserve((stride + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgba.data() + y * stride;
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        filtered.push_back(kPaeth);
        for (size_t i = 0; i < stride; ++i) {
            // Neighbours are a whole pixel away, four bytes, so red is predicted from red. Those
            // outside the image count as zero. They are read from the unfiltered image, which
            // matches the restored bytes that Unfilter sees.
            const int left = i >= 4 ? row[i - 4] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= 4 ? above[i - 4] : 0;
            // The difference wraps at 256 and the decoder's sum wraps back: 5 predicted as 250 is
            // stored as 11, and 250 + 11 gives 5 again.
            filtered.push_back(static_cast<uint8_t>(row[i] - PaethPredictor(left, up, upLeft)));
        }
    }
    return filtered;
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    // Also the bytes in a pixel, since ReadHeader accepts only 8-bit channels.
    int channels = 0;
};

bool ReadHeader(std::span<const uint8_t> body, Header& header, std::string& error) {
    if (body.size() != 13) {
        error = "the image header has the wrong size";
        return false;
    }
    header.width = GetBigEndian32(body.data());
    header.height = GetBigEndian32(body.data() + 4);
    const uint8_t depth = body[8], colourType = body[9], interlace = body[12];
    // Widened to 64 bits before multiplying, as 65536 x 65536 would wrap to zero in 32. The limit
    // also keeps both sides within an int, which ExpandToRgba relies on, and the row sizes within
    // 32 bits.
    if (header.width == 0 || header.height == 0 ||
        uint64_t{header.width} * header.height > kMaxPixels) {
        error = "the image size is zero or too large";
        return false;
    }
    if (depth != 8) {
        error = "only 8-bit channels are supported";
        return false;
    }
    switch (colourType) {
        case 0:
            header.channels = 1;
            break;
        case 2:
            header.channels = 3;
            break;
        case 4:
            header.channels = 2;
            break;
        case 6:
            header.channels = 4;
            break;
        default:
            error = "palette images are not supported";
            return false;
    }
    if (body[10] != 0 || body[11] != 0 || interlace != 0) {
        error = "interlaced or non-standard images are not supported";
        return false;
    }
    return true;
}

// Works in place, from the top down and left to right, because a byte's prediction needs the
// neighbours already restored.
bool Unfilter(std::vector<uint8_t>& data, const Header& header, std::string& error) {
    const size_t bpp = header.channels;
    const size_t stride = header.width * bpp;
    for (uint32_t y = 0; y < header.height; ++y) {
        uint8_t* line = data.data() + y * (stride + 1);
        const uint8_t filter = line[0];
        uint8_t* row = line + 1;
        // The row above starts a stride and a filter byte back.
        const uint8_t* above = y > 0 ? row - (stride + 1) : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int left = i >= bpp ? row[i - bpp] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= bpp ? above[i - bpp] : 0;
            switch (filter) {
                case kNone:
                    break;
                case kSub:
                    row[i] += left;
                    break;
                case kUp:
                    row[i] += up;
                    break;
                case kAverage:
                    // The sum is taken as an int, so it keeps its ninth bit: 200 and 101 average
                    // to 150. Only the addition to the byte wraps.
                    row[i] += (left + up) / 2;
                    break;
                case kPaeth:
                    row[i] += PaethPredictor(left, up, upLeft);
                    break;
                default:
                    error = "a row has an unknown filter type";
                    return false;
            }
        }
    }
    return true;
}

// Expects rows already unfiltered and skips their filter bytes. Grey is repeated in the three
// colours, and a format without alpha becomes opaque.
void ExpandToRgba(const std::vector<uint8_t>& data, const Header& header, Image& out) {
    out = Image(static_cast<int>(header.width), static_cast<int>(header.height));
    const size_t stride = header.width * header.channels;
    for (uint32_t y = 0; y < header.height; ++y) {
        const uint8_t* row = data.data() + y * (stride + 1) + 1;
        for (uint32_t x = 0; x < header.width; ++x) {
            const uint8_t* in = row + x * header.channels;
            uint8_t* px = out.Pixel(static_cast<int>(x), static_cast<int>(y));
            switch (header.channels) {
                case 1:
                    px[0] = px[1] = px[2] = in[0], px[3] = 255;
                    break;
                case 2:
                    px[0] = px[1] = px[2] = in[0], px[3] = in[1];
                    break;
                case 3:
                    px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = 255;
                    break;
                default:
                    px[0] = in[0], px[1] = in[1], px[2] = in[2], px[3] = in[3];
                    break;
            }
        }
    }
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out(kSignature.begin(), kSignature.end());

    std::vector<uint8_t> header;
    PutBigEndian32(header, static_cast<uint32_t>(image.width));
    PutBigEndian32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    PutChunk(out, "IHDR", header);

    const std::vector<uint8_t> filtered = FilterRows(image);
    // compressBound gives the worst case, so the buffer has room for rows that do not shrink.
    // compress2 then overwrites packedSize with the length it used, and the resize trims to that.
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 6);
    packed.resize(packedSize);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

bool DecodePng(std::span<const uint8_t> data, Image& out, std::string& error) {
    if (data.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), data.begin())) {
        error = "not a PNG file";
        return false;
    }
    Header header;
    bool haveHeader = false, haveEnd = false;
    std::vector<uint8_t> packed;
    size_t at = kSignature.size();
    while (at < data.size() && !haveEnd) {
        // A chunk takes 12 bytes even when its body is empty: four each for length, type and
        // checksum.
        if (data.size() - at < 12) {
            error = "the file is truncated";
            return false;
        }
        const uint32_t length = GetBigEndian32(data.data() + at);
        // The check above keeps this subtraction from going below zero, so a huge stored length is
        // refused rather than wrapped round.
        if (length > data.size() - at - 12) {
            error = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* type = data.data() + at + 4;
        const std::span<const uint8_t> body(type + 4, length);
        const uint32_t storedCrc = GetBigEndian32(type + 4 + length);
        if (crc32(0, type, length + 4) != storedCrc) {
            error = "a chunk is damaged (checksum mismatch)";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(type), 4);
        // Chunks with other names are passed over once their checksum holds. Whatever follows IEND
        // is not read.
        if (name == "IHDR") {
            if (!ReadHeader(body, header, error)) return false;
            haveHeader = true;
        } else if (name == "IDAT") {
            // The compressed stream may be cut across several IDAT chunks at arbitrary places, so
            // the pieces are joined before inflating.
            packed.insert(packed.end(), body.begin(), body.end());
        } else if (name == "IEND") {
            haveEnd = true;
        } else if (name == "PLTE") {
            error = "palette images are not supported";
            return false;
        }
        at += 12 + length;
    }
    if (!haveHeader || !haveEnd || packed.empty()) {
        error = "the file lacks its header, data or end";
        return false;
    }
    const size_t stride = header.width * header.channels;
    // The header alone decides this size: a 2 x 3 RGB image needs (6 + 1) * 3 = 21 bytes.
    std::vector<uint8_t> filtered((stride + 1) * header.height);
    uLongf unpackedSize = static_cast<uLongf>(filtered.size());
    // A stream that holds more than the buffer makes uncompress fail; one that ends early succeeds
    // with a smaller size, which the second test catches.
    if (uncompress(filtered.data(), &unpackedSize, packed.data(),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        unpackedSize != filtered.size()) {
        error = "the image data is damaged or has the wrong size";
        return false;
    }
    if (!Unfilter(filtered, header, error)) return false;
    ExpandToRgba(filtered, header, out);
    return true;
}

bool WritePngFile(const std::filesystem::path& file, const Image& image, std::string& error) {
    const std::vector<uint8_t> bytes = EncodePng(image);
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, as writing to it leaves the stream
    // failed.
    if (!stream) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

bool ReadPngFile(const std::filesystem::path& file, Image& out, std::string& error) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        error = "cannot open " + file.string();
        return false;
    }
    // Braces, because with parentheses this would parse as the declaration of a function.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>()};
    if (!DecodePng(bytes, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace stackfort
