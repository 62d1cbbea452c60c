// Where each input's MP3 goes: the base name handed to the plug-in, which
// appends ".mp3" itself.
#pragma once

#include <string>
#include <vector>

namespace orvane::encode {

// The input's path without its extension ("a/b.wav" -> "a/b"; "a.b/c" and
// "a/.hidden" keep theirs whole). UTF-8 in and out.
std::string DefaultOutputBase(const std::string& input);

// Fills *bases with one output base per input. output is the -o value: ""
// for the default; an existing folder (or a name ending in a separator) puts
// every output in it under the input's name; anything else names the output
// of a single input, with its ".mp3" (in any case; the plug-in writes it in
// lower case) or without. Returns "" or a usage error: -o naming a file with several
// inputs, or two inputs that would write the same output.
std::string PlanOutputs(const std::vector<std::string>& inputs, const std::string& output,
                        std::vector<std::string>* bases);

// True when the file that base + ".mp3" names already exists and is the file
// input names: encoding would overwrite the audio it reads.
bool OutputIsInput(const std::string& input, const std::string& base);

}  // namespace orvane::encode
