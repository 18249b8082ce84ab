#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ORVEX::grader {

// Writes an 8-bit RGB image (rows top to bottom, three bytes per pixel) as a PNG file through
// libpng. The file holds nothing but the image (no time stamp), so the same pixels always
// give the same bytes. False with one line in `error` when the file cannot be written.
bool writePng(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

}  // namespace ORVEX::grader
