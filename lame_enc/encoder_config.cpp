#include "lame_enc/encoder_config.h"

#include <cstddef>
#include <limits>

#include "lame_enc/result_codes.h"

namespace orvane::lame_enc {
namespace {

// The record's preset numbers.
constexpr uint32_t kPresetNone = 0;
constexpr uint32_t kPresetStandard = 6;
constexpr uint32_t kPresetExtreme = 8;
constexpr uint32_t kPresetInsane = 10;
constexpr uint32_t kPresetCbr = 12;
constexpr uint32_t kPresetMedium = 13;

// The record's modes beside kModeStereo and kModeMono.
constexpr uint32_t kModeJointStereo = 1;
constexpr uint32_t kModeDualChannel = 2;

constexpr uint32_t kMaxVbrQuality = 9;

// A record shorter than this would not hold every field read here.
constexpr uint32_t kFieldsEnd = offsetof(BE_CONFIG, qualityWord) + sizeof(uint16_t);

bool FitsInt(uint32_t value) {
  return value <= static_cast<uint32_t>(std::numeric_limits<int>::max());
}

// The bitrate and VBR part of a row. Each preset does what the lame command
// line's --preset of that name does, so that a row and its command line give
// the same stream.
bool ApplyQuality(lame_t lame, const BE_CONFIG& config) {
  if (config.enableVbr != 0) {
    if (config.vbrQuality > kMaxVbrQuality) return false;
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, static_cast<float>(config.vbrQuality));
  } else if (config.bitrate != 0) {
    if (!FitsInt(config.bitrate)) return false;
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, static_cast<int>(config.bitrate));
  }
  switch (config.preset) {
    case kPresetNone:
      return true;
    case kPresetCbr:
      // Constant bitrate at the record's bitrate, set above.
      lame_set_VBR(lame, vbr_off);
      return true;
    case kPresetMedium:
      lame_set_VBR_q(lame, 4);
      lame_set_VBR(lame, vbr_default);
      return true;
    case kPresetStandard:
      lame_set_VBR_q(lame, 2);
      lame_set_VBR(lame, vbr_default);
      return true;
    case kPresetExtreme:
      lame_set_VBR_q(lame, 0);
      lame_set_VBR(lame, vbr_default);
      return true;
    case kPresetInsane:
      // libmp3lame answers with the bitrate it chose (320), -1 on failure.
      return lame_set_preset(lame, INSANE) != -1;
    default:
      return false;
  }
}

}  // namespace

int InputChannels(const BE_CONFIG& config) {
  return config.mode == kModeMono ? 1 : 2;
}

uint32_t ApplyConfig(lame_t lame, const BE_CONFIG& config) {
  if (config.configKind != kConfigKindLame || config.recordSize < kFieldsEnd) {
    return kResultInvalidFormat;
  }
  if (config.sampleRate == 0 || !FitsInt(config.sampleRate) || !FitsInt(config.outputSampleRate)) {
    return kResultInvalidParameters;
  }
  lame_set_num_channels(lame, InputChannels(config));
  lame_set_in_samplerate(lame, static_cast<int>(config.sampleRate));
  if (config.outputSampleRate != 0) {
    lame_set_out_samplerate(lame, static_cast<int>(config.outputSampleRate));
  }
  switch (config.mode) {
    case kModeStereo:
      break;  // LAME's own choice for two channels (joint stereo), as the command line leaves it
    case kModeJointStereo:
      lame_set_mode(lame, JOINT_STEREO);
      break;
    case kModeDualChannel:
      lame_set_mode(lame, DUAL_CHANNEL);
      break;
    case kModeMono:
      lame_set_mode(lame, MONO);
      break;
    default:
      return kResultInvalidParameters;
  }

  // The caller writes its own tags; an ID3 tag from the engine would sit in
  // front of the first frame, where the Info/Xing header goes.
  lame_set_write_id3tag_automatic(lame, 0);
  // The lame command line analyses replay gain unless told not to; the gain
  // then goes into the Info header.
  lame_set_findReplayGain(lame, 1);
  lame_set_bWriteVbrTag(lame, config.writeVbrHeader != 0 ? 1 : 0);

  if (!ApplyQuality(lame, config)) return kResultInvalidParameters;

  // The quality word counts only when its high byte is the low byte's
  // complement; otherwise the engine keeps its default.
  const auto low = static_cast<uint8_t>(config.qualityWord & 0xFF);
  const auto high = static_cast<uint8_t>(config.qualityWord >> 8);
  if (high == static_cast<uint8_t>(~low)) {
    lame_set_quality(lame, low);
  }
  return kResultOk;
}

}  // namespace orvane::lame_enc
