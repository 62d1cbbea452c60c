// Input through libsndfile: WAV of any PCM or float depth (plain,
// extensible, RF64, W64), AIFF, FLAC and the other lossless forms it reads.
// Lossy codecs are refused unless asked for: encoding them again only loses
// more.
#include <sndfile.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audio/downmix.h"
#include "audio/input.h"
#include "audio/samples.h"
#include "audio/sndfile_open.h"
#include "audio/wav_format.h"
#include "audio/wav_reader.h"
#include "platform/utf8_path.h"

namespace orvane::audio {
namespace {

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

enum class Depth { kShort, kInt, kFloat };

struct Codec {
  int subformat;
  Depth depth;
  const char* name;
};

// Every codec that libsndfile decodes, read at the depth it carries.
constexpr Codec kCodecs[] = {
    {SF_FORMAT_PCM_U8, Depth::kShort, "8-bit PCM"},
    {SF_FORMAT_PCM_S8, Depth::kShort, "8-bit PCM"},
    {SF_FORMAT_PCM_16, Depth::kShort, "16-bit PCM"},
    {SF_FORMAT_PCM_24, Depth::kInt, "24-bit PCM"},
    {SF_FORMAT_PCM_32, Depth::kInt, "32-bit PCM"},
    {SF_FORMAT_FLOAT, Depth::kFloat, "32-bit float"},
    {SF_FORMAT_DOUBLE, Depth::kFloat, "64-bit float"},
    {SF_FORMAT_ULAW, Depth::kShort, "u-law"},
    {SF_FORMAT_ALAW, Depth::kShort, "A-law"},
    {SF_FORMAT_IMA_ADPCM, Depth::kShort, "IMA ADPCM"},
    {SF_FORMAT_MS_ADPCM, Depth::kShort, "MS ADPCM"},
    {SF_FORMAT_GSM610, Depth::kShort, "GSM 6.10"},
    {SF_FORMAT_VOX_ADPCM, Depth::kShort, "VOX ADPCM"},
    {SF_FORMAT_NMS_ADPCM_16, Depth::kShort, "NMS ADPCM"},
    {SF_FORMAT_NMS_ADPCM_24, Depth::kShort, "NMS ADPCM"},
    {SF_FORMAT_NMS_ADPCM_32, Depth::kShort, "NMS ADPCM"},
    {SF_FORMAT_G721_32, Depth::kShort, "G.721 ADPCM"},
    {SF_FORMAT_G723_24, Depth::kShort, "G.723 ADPCM"},
    {SF_FORMAT_G723_40, Depth::kShort, "G.723 ADPCM"},
    {SF_FORMAT_DWVW_12, Depth::kShort, "12-bit DWVW"},
    {SF_FORMAT_DWVW_16, Depth::kShort, "16-bit DWVW"},
    {SF_FORMAT_DWVW_24, Depth::kInt, "24-bit DWVW"},
    {SF_FORMAT_DWVW_N, Depth::kInt, "DWVW"},
    {SF_FORMAT_DPCM_8, Depth::kShort, "8-bit DPCM"},
    {SF_FORMAT_DPCM_16, Depth::kShort, "16-bit DPCM"},
    {SF_FORMAT_ALAC_16, Depth::kShort, "16-bit ALAC"},
    {SF_FORMAT_ALAC_20, Depth::kInt, "20-bit ALAC"},
    {SF_FORMAT_ALAC_24, Depth::kInt, "24-bit ALAC"},
    {SF_FORMAT_ALAC_32, Depth::kInt, "32-bit ALAC"},
};

// Lossy codecs whose decoded audio would lose more in a second encoding:
// read only when asked.
constexpr Codec kLossyCodecs[] = {
    {SF_FORMAT_VORBIS, Depth::kFloat, "Vorbis"},
    {SF_FORMAT_OPUS, Depth::kFloat, "Opus"},
    {SF_FORMAT_MPEG_LAYER_I, Depth::kFloat, "MPEG layer I"},
    {SF_FORMAT_MPEG_LAYER_II, Depth::kFloat, "MPEG layer II"},
    {SF_FORMAT_MPEG_LAYER_III, Depth::kFloat, "MP3"},
};

const char* ContainerName(int major) {
  switch (major) {
    case SF_FORMAT_WAV: case SF_FORMAT_WAVEX: return "WAV";
    case SF_FORMAT_RF64: return "RF64";
    case SF_FORMAT_W64: return "W64";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_CAF: return "CAF";
    case SF_FORMAT_AU: return "AU";
    default: return "audio";
  }
}

// The codec's own name from libsndfile, for the refusal.
std::string SubformatName(int subformat) {
  SF_FORMAT_INFO info{};
  info.format = subformat;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) {
    return info.name;
  }
  return "0x" + std::to_string(subformat);
}

// What the RIFF header of a WAV file promises, in frames; 0 when it is not
// a plain RIFF/WAVE file or makes no promise beyond what the file holds.
uint64_t PromisedWavFrames(const std::string& utf8Path) {
  std::ifstream in(platform::FromUtf8(utf8Path), std::ios::binary);
  WavInfo info;
  if (!in.is_open() || !ReadWavHeader(in, &info).empty() || !info.dataClamped ||
      info.format.blockAlign == 0) {
    return 0;
  }
  // Writers that stream mark a size they never fill in with all ones.
  if (info.dataSizeField == UINT32_MAX) return 0;
  return info.dataSizeField / info.format.blockAlign;
}

// What a file of a lossless format that libsndfile does not decode holds,
// told by its extension ("WavPack audio"); null for any other.
const char* UndecodedKind(const std::string& utf8Path) {
  static const struct {
    const char* extension;
    const char* kind;
  } kKinds[] = {{".m4a", "MP4 audio (ALAC or AAC)"}, {".wv", "WavPack audio"},
                {".ape", "Monkey's Audio"},           {".wma", "Windows Media audio"},
                {".dsf", "DSD audio"},                {".dff", "DSD audio"},
                {".tta", "TTA audio"}};
  std::string extension = platform::ToUtf8(platform::FromUtf8(utf8Path).extension());
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& k : kKinds) {
    if (extension == k.extension) return k.kind;
  }
  return nullptr;
}

// libsndfile's message as a reason inside our line: "Error : flac decoder
// lost sync." becomes "flac decoder lost sync".
std::string Reason(std::string text) {
  const std::string prefix = "Error : ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

// The speakers libsndfile names for the file's channels (WAVE_FORMAT_
// EXTENSIBLE's mask, CAF), else the usual ones for their count; empty when
// neither is known.
std::vector<Speaker> Speakers(SNDFILE* file, int channels) {
  std::vector<int> map(static_cast<size_t>(channels));
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                 static_cast<int>(map.size() * sizeof(int))) != SF_TRUE) {
    return DefaultSpeakers(static_cast<uint16_t>(channels));
  }
  std::vector<Speaker> speakers;
  for (int position : map) {
    switch (position) {
      case SF_CHANNEL_MAP_LEFT: case SF_CHANNEL_MAP_FRONT_LEFT: speakers.push_back(Speaker::kFrontLeft); break;
      case SF_CHANNEL_MAP_RIGHT: case SF_CHANNEL_MAP_FRONT_RIGHT: speakers.push_back(Speaker::kFrontRight); break;
      case SF_CHANNEL_MAP_MONO: case SF_CHANNEL_MAP_CENTER: case SF_CHANNEL_MAP_FRONT_CENTER:
        speakers.push_back(Speaker::kFrontCenter); break;
      case SF_CHANNEL_MAP_LFE: speakers.push_back(Speaker::kLowFrequency); break;
      case SF_CHANNEL_MAP_REAR_LEFT: speakers.push_back(Speaker::kBackLeft); break;
      case SF_CHANNEL_MAP_REAR_RIGHT: speakers.push_back(Speaker::kBackRight); break;
      case SF_CHANNEL_MAP_REAR_CENTER: speakers.push_back(Speaker::kBackCenter); break;
      case SF_CHANNEL_MAP_SIDE_LEFT: speakers.push_back(Speaker::kSideLeft); break;
      case SF_CHANNEL_MAP_SIDE_RIGHT: speakers.push_back(Speaker::kSideRight); break;
      case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: speakers.push_back(Speaker::kFrontLeftOfCenter); break;
      case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: speakers.push_back(Speaker::kFrontRightOfCenter); break;
      case SF_CHANNEL_MAP_INVALID: case SF_CHANNEL_MAP_AMBISONIC_B_W: case SF_CHANNEL_MAP_AMBISONIC_B_X:
      case SF_CHANNEL_MAP_AMBISONIC_B_Y: case SF_CHANNEL_MAP_AMBISONIC_B_Z:
        return DefaultSpeakers(static_cast<uint16_t>(channels));
      default: speakers.push_back(Speaker::kOther); break;
    }
  }
  return speakers;
}

class SndfileInput final : public InputAudio {
 public:
  SndfileInput(SndfileHandle file, const SF_INFO& info, Depth depth, bool dither)
      : file_(std::move(file)), depth_(depth), reduce_(dither), sourceChannels_(info.channels) {
    format_.sampleRate = static_cast<uint32_t>(info.samplerate);
    format_.channels = static_cast<uint16_t>(info.channels);
    // A stream written without its length reads as "as many as there are".
    format_.frames = info.frames > 0 && info.frames < SF_COUNT_MAX
                         ? static_cast<uint64_t>(info.frames)
                         : 0;
    format_.promisedFrames = format_.frames;
    format_.dithered = dither && depth != Depth::kShort;
  }

  // Reads are mixed to stereo from here on; reads in float, whatever
  // the depth, since the mix is rounded to 16 bits once.
  void Downmix(const std::vector<Speaker>& speakers) {
    downmix_ = std::make_unique<StereoDownmix>(speakers);
    format_.channels = 2;
    format_.downmixedFrom = LayoutName(speakers);
    format_.dithered = reduce_.dither();
  }

  size_t Read(int16_t* out, size_t maxFrames) override {
    const auto frames = static_cast<sf_count_t>(maxFrames);
    const size_t samples = maxFrames * format_.channels;
    sf_count_t got = 0;
    if (downmix_) {
      floats_.resize(maxFrames * static_cast<size_t>(sourceChannels_));
      mixed_.resize(samples);
      got = sf_readf_float(file_.get(), floats_.data(), frames);
      if (got > 0) {
        downmix_->Mix(floats_.data(), mixed_.data(), static_cast<size_t>(got));
        reduce_.FromFloat(mixed_.data(), out, static_cast<size_t>(got) * 2);
      }
      return Ended(got);
    }
    switch (depth_) {
      case Depth::kShort:
        got = sf_readf_short(file_.get(), out, frames);
        break;
      case Depth::kInt:
        ints_.resize(samples);
        got = sf_readf_int(file_.get(), ints_.data(), frames);
        if (got > 0) reduce_.FromInt32(ints_.data(), out, static_cast<size_t>(got) * format_.channels);
        break;
      case Depth::kFloat:
        floats_.resize(samples);
        got = sf_readf_float(file_.get(), floats_.data(), frames);
        if (got > 0) {
          reduce_.FromFloat(floats_.data(), out, static_cast<size_t>(got) * format_.channels);
        }
        break;
    }
    return Ended(got);
  }
  bool failed() const override { return failed_; }
  std::string endProblem() const override { return endProblem_; }
  std::optional<uint64_t> damageAt() const override { return damageAt_; }
  uint64_t clippedSamples() const override { return reduce_.clipped(); }

  InputFormat& mutableFormat() { return format_; }

 private:
  // What a read that got frames returns.
  size_t Ended(sf_count_t got) {
    // libsndfile ends a cut or damaged file where its good data ends; the
    // caller compares the frames it got with the promise. Whether it also
    // names the damage depends on where the reads fall, so the damage is
    // only a reason given with the end, never a failure of its own.
    if (got <= 0) {
      failed_ = failed_ || got < 0;
      if (endProblem_.empty() && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
        endProblem_ = Reason(sf_strerror(file_.get()));
      }
      return 0;
    }
    // A decoder that resynchronises past damage names it on the read that
    // crossed it, and only there.
    if (!damageAt_ && sf_error(file_.get()) != SF_ERR_NO_ERROR) {
      damageAt_ = read_;
      if (endProblem_.empty()) endProblem_ = Reason(sf_strerror(file_.get()));
    }
    read_ += static_cast<uint64_t>(got);
    return static_cast<size_t>(got);
  }

  SndfileHandle file_;
  Depth depth_;
  DepthTo16 reduce_;
  int sourceChannels_;
  std::unique_ptr<StereoDownmix> downmix_;
  std::vector<float> mixed_;
  bool failed_ = false;
  std::string endProblem_;
  uint64_t read_ = 0;
  std::optional<uint64_t> damageAt_;
  std::vector<int32_t> ints_;
  std::vector<float> floats_;
};

}  // namespace

const char kInputFormatsText[] =
    "Reads WAV (any PCM or float depth, extensible, RF64, W64), AIFF and FLAC,\n"
    "A-law, u-law and ADPCM in WAV or AIFF-C, ALAC, and the other codecs libsndfile\n"
    "decodes; more than two channels are mixed down to stereo (--no-downmix refuses\n"
    "them); depths above 16 bits are rounded to 16 (--dither adds TPDF dither first).\n";

std::unique_ptr<InputAudio> InputAudio::Open(const std::string& utf8Path,
                                             const InputOptions& options, std::string* problem) {
  SF_INFO info{};
  SndfileHandle file(OpenSndfileForReading(utf8Path, &info));
  if (!file) {
    const std::string why = sf_strerror(nullptr);
    const char* kind = UndecodedKind(utf8Path);
    *problem = kind != nullptr ? std::string(kind) + ", which libsndfile does not decode (" + why + ")"
                               : "not an audio file that can be read (" + why + ")";
    return nullptr;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const int subformat = info.format & SF_FORMAT_SUBMASK;
  const Codec* codec = nullptr;
  for (const Codec& c : kCodecs) {
    if (c.subformat == subformat) codec = &c;
  }
  for (const Codec& c : kLossyCodecs) {
    if (c.subformat != subformat) continue;
    if (!options.allowLossy) {
      *problem = std::string(c.name) + " audio is lossy: encoding it again loses more (--allow-lossy "
               "encodes it all the same)";
      return nullptr;
    }
    codec = &c;
  }
  if (codec == nullptr) {
    *problem = "unsupported codec " + SubformatName(subformat) + " in this " + ContainerName(major) +
             " file";
    return nullptr;
  }
  std::vector<Speaker> speakers;
  if (info.channels > 2 && options.downmix) speakers = Speakers(file.get(), info.channels);
  if (info.channels < 1 || (info.channels > 2 && speakers.empty())) {
    *problem = "unsupported channel count: " + std::to_string(info.channels) +
             (options.downmix ? " (no known speaker layout to mix down to stereo)"
                              : " (only mono or stereo can be encoded)");
    return nullptr;
  }
  if (info.samplerate <= 0) {
    *problem = "invalid sample rate " + std::to_string(info.samplerate) + " Hz";
    return nullptr;
  }
  auto input = std::make_unique<SndfileInput>(std::move(file), info, codec->depth, options.dither);
  if (!speakers.empty()) input->Downmix(speakers);
  InputFormat& format = input->mutableFormat();
  format.description = std::string(codec->name) + " " + ContainerName(major);
  if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) {
    // libsndfile trims a data chunk that runs past the file's end without a
    // word; the header itself says what was meant to be there.
    if (const uint64_t promised = PromisedWavFrames(utf8Path); promised > format.promisedFrames) {
      format.promisedFrames = promised;
    }
  }
  return input;
}

}  // namespace orvane::audio
