// The loudness interface in builds without libebur128 and libmpg123 (the
// Windows ones): nothing can be measured, and every attempt says why.
#include "audio/loudness.h"
#include "audio/mp3_measure.h"

namespace orvane::audio {

struct LoudnessMeter::State {};

namespace {

constexpr char kNotInThisBuild[] =
    "loudness cannot be measured in this build (the Windows programs are built without "
    "libebur128 and libmpg123; use the Linux build)";

}  // namespace

bool LoudnessAvailable() { return false; }

std::unique_ptr<LoudnessMeter> LoudnessMeter::Create(uint32_t, uint16_t, std::string* error) {
  *error = kNotInThisBuild;
  return nullptr;
}

LoudnessMeter::LoudnessMeter(std::unique_ptr<State> state, uint32_t rate, uint16_t channels)
    : state_(std::move(state)), rate_(rate), channels_(channels) {}
LoudnessMeter::~LoudnessMeter() = default;
bool LoudnessMeter::AddInt16(const int16_t*, size_t) { return false; }
bool LoudnessMeter::AddFloat(const float*, size_t) { return false; }
Measurement LoudnessMeter::Measure() { return {}; }
std::optional<double> AlbumLoudness(const std::vector<LoudnessMeter*>&) { return std::nullopt; }

std::unique_ptr<LoudnessMeter> MeasureMp3(const std::string&, std::string* error) {
  *error = kNotInThisBuild;
  return nullptr;
}

}  // namespace orvane::audio
