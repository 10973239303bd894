/*
 * Tests the PNG codec against itself and against files put together here with zlib. WritePng
 * filters each row, compresses the rows and wraps them in chunks, using Predict, Chunk and PutU32.
 * The parameterised test decodes such files and compares the RGBA result with the samples they
 * were made from. The last test feeds in damaged or unsupported input and expects a refusal whose
 * message names the cause.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "render/PngCodec.h"

namespace stackfort {
namespace {

// Each channel follows its own formula, so swapped channels or axes show up as a mismatch. Pixel
// (3, 2) is 21, 26, 92, 252; larger products wrap, as 22 * 13 = 286 becomes 30.
Image Gradient(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = image.Pixel(x, y);
            p[0] = static_cast<uint8_t>(x * 7);
            p[1] = static_cast<uint8_t>(y * 13);
            p[2] = static_cast<uint8_t>((x * y) ^ 0x5a);
            p[3] = static_cast<uint8_t>(255 - x);
        }
    }
    return image;
}

// An independent writer of the PNG variants other tools produce: any colour type with 8-bit
// channels and one filter type for every row, so the decoder's side of each is exercised.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    // PNG stores its numbers with the highest byte first, so a width of 9 goes out as 0, 0, 0, 9.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutU32(out, static_cast<uint32_t>(body.size()));
    // The checksum covers the type and the body but not the length, and the length counts the body
    // alone. The type's four characters go out without a terminator.
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

int Predict(int filter, int left, int up, int upLeft) {
    switch (filter) {
        case 1:
            return left;
        case 2:
            return up;
        case 3:
            // The sum is taken in int, so 200 and 100 average to 150 instead of wrapping at 8
            // bits.
            return (left + up) / 2;
        case 4: {
            // Chooses the neighbour nearest to left + up - upLeft. With 10, 20 and 12 the estimate
            // is 18, the distances are 8, 2 and 6, and `up` wins. Ties go to left, then up; a
            // decoder must break them the same way to recover the bytes.
            const int p = left + up - upLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
            return pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        default:
            return 0;
    }
}

// `samples` must hold width * height * channels bytes with no row padding. `depth` goes only into
// the header, so for 16-bit data `channels` has to be the bytes per pixel.
std::vector<uint8_t> WritePng(const std::vector<uint8_t>& samples, int width, int height,
                              uint8_t colourType, int channels, int filter, uint8_t depth = 8) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, width);
    PutU32(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    Chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    const int stride = width * channels;
    for (int y = 0; y < height; ++y) {
        raw.push_back(static_cast<uint8_t>(filter));
        for (int i = 0; i < stride; ++i) {
            const int at = y * stride + i;
            // Neighbours are unfiltered samples, and left means the same channel one pixel back.
            // Those outside the image count as zero, which covers the first row and first pixel.
            const int left = i >= channels ? samples[at - channels] : 0;
            const int up = y > 0 ? samples[at - stride] : 0;
            const int upLeft = y > 0 && i >= channels ? samples[at - stride - channels] : 0;
            // The difference is kept modulo 256: 5 predicted as 10 is stored as 251, and adding 10
            // back gives 261, which wraps to 5.
            raw.push_back(static_cast<uint8_t>(samples[at] - Predict(filter, left, up, upLeft)));
        }
    }
    // compressBound gives the worst-case size; compress then overwrites `size` with the real
    // length, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    // Split the data over two chunks, as large files are.
    const size_t half = packed.size() / 2;
    Chunk(out, "IDAT", {packed.begin(), packed.begin() + half});
    Chunk(out, "IDAT", {packed.begin() + half, packed.end()});
    Chunk(out, "IEND", {});
    return out;
}

TEST(PngCodec, RoundTripKeepsEveryPixel) {
    // Unequal sides would expose a swap of width and height.
    const Image original = Gradient(37, 23);
    Image decoded;
    std::string error;
    ASSERT_TRUE(DecodePng(EncodePng(original), decoded, error)) << error;
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 23);
    EXPECT_EQ(decoded.rgba, original.rgba);
}

TEST(PngCodec, FilesRoundTripThroughTheDisk) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("stackfort-png-" + std::to_string(::getpid()) + ".png");
    const Image original = Gradient(16, 9);
    std::string error;
    ASSERT_TRUE(WritePngFile(file, original, error)) << error;
    Image decoded;
    ASSERT_TRUE(ReadPngFile(file, decoded, error)) << error;
    EXPECT_EQ(decoded.rgba, original.rgba);
    std::filesystem::remove(file);
}

// `colourType` and `channels` must agree: 0 goes with 1, 4 with 2, 2 with 3 and 6 with 4. `name`
// becomes part of the test's name, so it must be unique and use only letters, digits or
// underscores.
struct VariantCase {
    const char* name;
    uint8_t colourType;
    int channels;
    int filter;
};

class PngVariants : public ::testing::TestWithParam<VariantCase> {};

TEST_P(PngVariants, DecodeToTheSameRgba) {
    const auto& c = GetParam();
    const int width = 9, height = 5;
    std::vector<uint8_t> samples;
    // The extra step every seven bytes breaks up the even run: byte 10 is 370 + 11 = 381, stored
    // as 125.
    for (int i = 0; i < width * height * c.channels; ++i)
        samples.push_back(static_cast<uint8_t>(i * 37 + (i / 7) * 11));
    Image decoded;
    std::string error;
    ASSERT_TRUE(DecodePng(WritePng(samples, width, height, c.colourType, c.channels, c.filter),
                          decoded, error))
        << error;
    for (int i = 0; i < width * height; ++i) {
        const uint8_t* in = &samples[i * c.channels];
        const uint8_t* px = &decoded.rgba[i * 4];
        // With one or two channels the first is grey and must be copied into red, green and blue.
        // Alpha comes from the second or fourth channel, or is 255 where the file has none.
        const bool grey = c.channels <= 2;
        EXPECT_EQ(px[0], in[0]);
        EXPECT_EQ(px[1], grey ? in[0] : in[1]);
        EXPECT_EQ(px[2], grey ? in[0] : in[2]);
        const int alpha = c.channels == 2 ? in[1] : c.channels == 4 ? in[3] : 255;
        EXPECT_EQ(px[3], alpha) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColourTypesAndFilters, PngVariants,
    ::testing::Values(VariantCase{"GreyNone", 0, 1, 0}, VariantCase{"GreyAlphaSub", 4, 2, 1},
                      VariantCase{"RgbUp", 2, 3, 2}, VariantCase{"RgbAverage", 2, 3, 3},
                      VariantCase{"RgbaPaeth", 6, 4, 4}, VariantCase{"RgbaAverage", 6, 4, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngCodec, DamagedOrUnsupportedFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = EncodePng(Gradient(8, 8));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> badCrc = good;
    // The signature takes 8 bytes and the header chunk 25, so byte 40 falls in the second chunk,
    // past its length field and within what its checksum covers.
    badCrc[40] ^= 0xff;  // inside the image data
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    // Three 16-bit channels make six bytes per pixel, hence 6 as the channel count.
    std::vector<uint8_t> sixteenBit = WritePng(std::vector<uint8_t>(8 * 8 * 6), 8, 8, 2, 6, 0, 16);
    std::vector<uint8_t> palette = WritePng(std::vector<uint8_t>(4 * 4), 4, 4, 3, 1, 0);
    const std::vector<Case> cases{
        {"empty", {}, "not a PNG"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG"},
        {"bad checksum", badCrc, "checksum"},
        {"truncated", truncated, "past the end"},
        {"16-bit", sixteenBit, "8-bit"},
        {"palette", palette, "palette"},
    };
    for (const Case& c : cases) {
        Image out;
        std::string error;
        EXPECT_FALSE(DecodePng(c.bytes, out, error)) << c.what;
        // Only a fragment of the message is matched, so its wording may change as long as the
        // cause stays in it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    Image out;
    std::string error;
    EXPECT_FALSE(ReadPngFile("/nonexistent/picture.png", out, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace stackfort
