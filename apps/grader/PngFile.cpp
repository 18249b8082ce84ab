/*
 * Checks the pixel buffer against the stated size, opens the file and passes the rows to libpng
 * one by one; a failure on the way releases what was opened and returns false with one message.
 */
#include "apps/grader/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace ORVEX::grader {

bool writePng(const std::string& fileName, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error) {
    // The row pointers below rely on this check: a 4 by 2 picture must bring exactly 24 bytes.
    // Widening before multiplying keeps the product out of int range trouble.
    if (width <= 0 || height <= 0 ||
        rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        error = "picture of the wrong size for '" + fileName + "'";
        return false;
    }
    std::FILE* file = std::fopen(fileName.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write picture '" + fileName + "'";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (png == nullptr || info == nullptr) {
        // libpng accepts null pointers here, so one call covers both failures.
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot set up the PNG writer";
        return false;
    }
    // libpng reports its errors by jumping back here; nothing with a destructor lives between
    // the setjmp and the calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        error = "cannot write picture '" + fileName + "'";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The header must be written before the first row.
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        png_write_row(png, rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered bytes, so a full disk may show only now.
    if (std::fclose(file) != 0) {
        error = "cannot write picture '" + fileName + "'";
        return false;
    }
    return true;
}

}  // namespace ORVEX::grader
