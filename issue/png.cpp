// Reading PNG files with libpng: any colour type and depth, turned into 8-bit red, green
// and blue. Transparency is dropped (the viewer's pictures are opaque) and no gamma is
// applied: the stored values are taken as they are. libpng reports errors by a long jump,
// so nothing with a destructor lives between setjmp and the end of the decode.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "issue/picture.h"

namespace {

struct PngInput {
  const uint8_t* bytes;
  size_t size;
  size_t position;
  char error[200];
};

void readInput(png_structp png, png_bytep out, png_size_t count) {
  PngInput* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (in->size - in->position < count) png_error(png, "the file ends inside the picture (truncated)");
  std::memcpy(out, in->bytes + in->position, count);
  in->position += count;
}

void onError(png_structp png, png_const_charp message) {
  PngInput* in = static_cast<PngInput*>(png_get_error_ptr(png));
  std::snprintf(in->error, sizeof in->error, "%s", message);
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

bool pngSupported() { return true; }

bool readPngPixels(const std::string& file, const uint8_t* bytes, size_t size, uint8_t* rgb,
                   IssueProblems& problems) {
  PngInput in{bytes, size, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &in, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    addProblem(problems, file, 0, 0, "PNG cannot be read: out of memory");
    return false;
  }
  png_bytep rows[frameHeight];
  // 0 decoded, 1 a libpng error, 2 another size than the frame's.
  volatile int outcome = 0;
  volatile png_uint_32 width = 0, height = 0;
  if (setjmp(png_jmpbuf(png))) {
    outcome = 1;
  } else {
    png_set_read_fn(png, &in, readInput);
    // No chunk of a picture this size needs more; a hostile length is refused early.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_user_limits(png, 1u << 16, 1u << 16);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (width != png_uint_32(frameWidth) || height != png_uint_32(frameHeight)) {
      outcome = 2;
    } else {
      png_set_expand(png);
      png_set_scale_16(png);
      png_set_strip_alpha(png);
      png_set_gray_to_rgb(png);
      png_set_interlace_handling(png);
      png_read_update_info(png, info);
      if (png_get_rowbytes(png, info) != size_t(frameWidth) * 3) png_error(png, "unexpected row layout");
      for (int32_t y = 0; y < frameHeight; ++y) rows[y] = rgb + size_t(y) * frameWidth * 3;
      png_read_image(png, rows);
      png_read_end(png, nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (outcome == 1) {
    addProblem(problems, file, 0, 0, problemText("PNG cannot be read: %s", in.error));
    return false;
  }
  if (outcome == 2) {
    addProblem(problems, file, 0, 0,
               problemText("the picture is %u x %u; it must be %d x %d", unsigned(width), unsigned(height), frameWidth,
                           frameHeight));
    return false;
  }
  return true;
}
