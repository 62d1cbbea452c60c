// The messages between orvane-encode and its workers, as lines of
// protocol.h. The parent sends "setup" once, then a "job" per file;
// the worker answers "ready" (or "fatal" and ends), and for each job any
// number of "opened", "progress", "samples" and "warning", then "done".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "apps/encode/convert/run.h"
#include "apps/encode/plan/settings.h"

namespace orvane::encode {

using Fields = std::vector<std::string>;

std::string SetupMessage(const BatchSettings& settings);
// False when fields are not a well-formed setup.
bool ParseSetup(const Fields& fields, BatchSettings* settings);

std::string JobMessage(size_t index, const std::string& input, const std::string& target);
bool ParseJob(const Fields& fields, size_t* index, std::string* input, std::string* target);

std::string ProgressMessage(size_t index, uint64_t frames, uint32_t rate);
bool ParseProgress(const Fields& fields, size_t* index, uint64_t* frames, uint32_t* rate);

// A chunk of the interleaved 16-bit samples that the plug-in took, for the
// parent to measure (with --replaygain): the parent keeps the loudness
// meters, since an album is measured over every file's audio in one process.
std::string SamplesMessage(size_t index, uint32_t rate, uint16_t channels, const int16_t* samples,
                           size_t frames);
// False when fields are not a well-formed chunk of whole frames.
bool ParseSamples(const Fields& f, size_t* index, uint32_t* rate, uint16_t* channels,
                  std::vector<int16_t>* samples);

// The result with its warnings, and the quality row the file was encoded at.
std::string DoneMessage(size_t index, const EncodeResult& result, int32_t row);
bool ParseDone(const Fields& fields, size_t* index, EncodeResult* result, int32_t* row);

}  // namespace orvane::encode
