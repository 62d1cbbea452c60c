/*
 * Opens a libmpg123 handle on a file. The library is initialised once per process, then a new
 * handle gets the quiet flag plus the caller's flags, its outputs are narrowed to the one
 * requested encoding, and the file is opened. Each failing step returns null with one reason in
 * *problem, and the handle's deleter frees a handle that was only partly set up.
 */
#include "audio/mpg123_decoder.h"

#include <mutex>

namespace orvane::audio {
namespace {

// Libraries before 1.27 need it once per process; later ones ignore it.
bool InitOnce() {
  // call_once runs the init once even across threads, and the stored status lets every later call
  // see that first result.
  static std::once_flag once;
  static int status = MPG123_ERR;
  std::call_once(once, [] { status = mpg123_init(); });
  return status == MPG123_OK;
}

// Every rate, mono or stereo, in the one encoding asked for.
bool AskFor(mpg123_handle* handle, int encoding) {
  // All formats are cleared first, so only the ones the loop allows remain.
  if (mpg123_format_none(handle) != MPG123_OK) return false;
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) {
    if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, encoding) != MPG123_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace

Mpg123Handle OpenMpg123(const std::string& utf8Path, int encoding, long extraFlags,
                        std::string* problem) {
  if (!InitOnce()) {
    *problem = "the MP3 decoder library could not be initialised";
    return nullptr;
  }
  int status = MPG123_OK;
  Mpg123Handle handle(mpg123_new(nullptr, &status));
  // The short-circuit order matters: parameters and formats are only touched on a handle that was
  // created.
  if (!handle ||
      mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET | extraFlags, 0.0) != MPG123_OK ||
      !AskFor(handle.get(), encoding)) {
    *problem = "the MP3 decoder could not be set up";
    return nullptr;
  }
  if (mpg123_open(handle.get(), utf8Path.c_str()) != MPG123_OK) {
    *problem = "cannot be opened for decoding";
    return nullptr;
  }
  return handle;
}

}  // namespace orvane::audio
