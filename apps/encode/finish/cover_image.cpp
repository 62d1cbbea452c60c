/*
 * Fits a cover picture to --cover-max-size and --cover-max-bytes, using the stb image libraries
 * compiled privately into this file. FitCover first reads only the header for the dimensions and
 * returns early when nothing must change. Otherwise it decodes to RGB, scales the longer side down
 * and re-encodes as JPEG, shrinking by a quarter each round until the byte limit is met or the
 * smallest side is reached. The caller's bytes and type are replaced only on success.
 */
#include "apps/encode/finish/cover_image.h"

#include <algorithm>
#include <climits>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

namespace orvane::encode {
namespace {

constexpr int kJpegQuality = 90;
// A cover is never made smaller than this to meet --cover-max-bytes.
constexpr int kSmallestSide = 64;
// Pictures above this many pixels are refused rather than decoded: a bound on
// the memory that a hostile file can claim.
constexpr int64_t kMostPixels = 100LL * 1000 * 1000;

// Frees decoded pixels through stb's own free on every return path of FitCover.
struct StbPixels {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};

// The stb write callback. It may be called several times per image, so each chunk is appended to
// the vector passed as context.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The pixels scaled so that the longer side is side, as a JPEG.
bool ScaledJpeg(const unsigned char* pixels, int width, int height, int side,
                std::vector<uint8_t>* out) {
  const bool wide = width >= height;
  // The arithmetic is done in 64 bits so width * side cannot overflow, and a square counts as
  // wide. For example, 3000×2000 at side 600 gives 600×400. The shorter side is floored at 1 for
  // extreme strips.
  const int newWidth = wide ? side : std::max(1, static_cast<int>(int64_t{width} * side / height));
  const int newHeight = wide ? std::max(1, static_cast<int>(int64_t{height} * side / width)) : side;
  // Three bytes per pixel, matching the RGB decode FitCover requests.
  std::vector<unsigned char> scaled(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 3);
  if (stbir_resize_uint8(pixels, width, height, 0, scaled.data(), newWidth, newHeight, 0, 3) == 0) {
    return false;
  }
  // Cleared because AppendBytes only appends, and FitCover's loop reuses this buffer for each
  // attempt.
  out->clear();
  return stbi_write_jpg_to_func(AppendBytes, out, newWidth, newHeight, 3, scaled.data(), kJpegQuality) != 0;
}

}  // namespace

bool FitCover(const CoverLimits& limits, std::vector<uint8_t>* bytes, std::string* mimeType,
              std::string* problem) {
  // Compared against the original bytes, before any scaling.
  const bool tooMany = limits.maxBytes != 0 && bytes->size() > limits.maxBytes;
  if (limits.maxSide <= 0 && !tooMany) return true;
  // stb takes the length as an int.
  if (bytes->size() > static_cast<size_t>(INT_MAX)) {
    *problem = "the cover is too large to decode";
    return false;
  }
  int width = 0;
  int height = 0;
  int channels = 0;
  const int size = static_cast<int>(bytes->size());
  // Only the header is read here. The pixel bound stops, say, a claimed 20000×20000 (400 million
  // pixels) before any decode.
  if (stbi_info_from_memory(bytes->data(), size, &width, &height, &channels) == 0 ||
      int64_t{width} * height > kMostPixels) {
    *problem = "the cover cannot be decoded to be scaled";
    return false;
  }
  const int longer = std::max(width, height);
  // side never exceeds the picture's own longer side, so a picture is never enlarged.
  int side = limits.maxSide > 0 ? std::min(longer, limits.maxSide) : longer;
  // Within both limits the original is kept as it is, PNG included.
  if (side == longer && !tooMany) return true;
  std::unique_ptr<unsigned char, StbPixels> pixels(
      stbi_load_from_memory(bytes->data(), size, &width, &height, &channels, 3));
  if (!pixels) {
    *problem = "the cover cannot be decoded to be scaled";
    return false;
  }
  std::vector<uint8_t> jpeg;
  for (;;) {
    if (!ScaledJpeg(pixels.get(), width, height, side, &jpeg)) {
      *problem = "the cover could not be scaled";
      return false;
    }
    if (limits.maxBytes == 0 || jpeg.size() <= limits.maxBytes) break;
    if (side <= kSmallestSide) {
      *problem = "the cover does not fit in " + std::to_string(limits.maxBytes) +
             " bytes even at " + std::to_string(kSmallestSide) + " pixels";
      return false;
    }
    // Each round cuts the side by a quarter, floored at 64: 1000 → 750 → 562 → 421 … A side
    // already at 64 or less gets one attempt before failing.
    side = std::max(kSmallestSide, side * 3 / 4);
  }
  *bytes = std::move(jpeg);
  *mimeType = "image/jpeg";
  return true;
}

}  // namespace orvane::encode
