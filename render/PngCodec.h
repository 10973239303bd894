#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "render/Image.h"

namespace stackfort {

// PNG files for screenshots and for the tools that check them. Encoding writes 8-bit RGBA;
// decoding reads 8-bit greyscale, grey+alpha, RGB and RGBA without interlacing, which covers
// our own files and what common tools write. Anything else is refused with a reason.
std::vector<uint8_t> EncodePng(const Image& image);
bool DecodePng(std::span<const uint8_t> data, Image& out, std::string& error);

bool WritePngFile(const std::filesystem::path& file, const Image& image, std::string& error);
bool ReadPngFile(const std::filesystem::path& file, Image& out, std::string& error);

}  // namespace stackfort
