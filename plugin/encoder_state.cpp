#include "plugin/encoder_state.h"

namespace orvane::plugin {

// Constant-initialised, so it holds these values before any code runs.
EncoderStateRecord EncoderState = {
    .library = nullptr,
    .beInitStream = nullptr,
    .beEncodeChunk = nullptr,
    .beDeinitStream = nullptr,
    .beCloseStream = nullptr,
    .beWriteVBRHeader = nullptr,
    .beWriteInfoTag = nullptr,
    .stream = 0,
    .output = nullptr,
    .outputBuffer = {},
    .outputGuard = {},
    .outputLength = 0,
    .samplesPerCall = 0,
    .outputPath = {},
    .trackInfo = nullptr,
    .sampleRate = kDefaultSampleRate,
    .channelCount = kDefaultChannelCount,
    .versionText = {},
    .runOpen = false,
    .encoderBroken = false,
};

}  // namespace orvane::plugin
