// Where each input's MP3 goes, and what is checked and prepared there before
// any encoding starts.
#pragma once

#include <string>
#include <vector>

namespace orvane::encode {

// True when name ends in ".mp3", in any case.
bool HasMp3Extension(const std::string& name);

// The input's path without its extension ("a/b.wav" -> "a/b"; "a.b/c" and
// "a/.hidden" keep theirs whole). UTF-8 in and out.
std::string DefaultOutputBase(const std::string& input);

// Fills *targets with one output name per input. output is the -o value or
// the second name: "" for the default (the input's name with ".mp3"); an
// existing folder (or a name ending in a separator, or, with several
// inputs, any name but "-" and one ending in ".mp3": a folder then made)
// puts every output in it under the input's name; "-" is standard output;
// anything else names the output of a single input:
// exactly as given when exact (lame's second name), else with ".mp3" added
// unless it ends so already (-o). Returns "" or a usage error: an MP3 name
// or "-" with several inputs, or two inputs that would write the same
// output.
std::string PlanOutputs(const std::vector<std::string>& inputs, const std::string& output,
                        bool exact, std::vector<std::string>* targets);

// True when output names a folder to put outputs in: one that exists, or a
// name ending in a separator.
bool NamesFolder(const std::string& output);

// Checks every target before any work: a folder or another file that is not
// a regular one (a FIFO, a device) where a file is expected is refused, a
// missing folder is created when createFolders (-o DIR/) and refused
// otherwise; then removes the temporaries that killed runs left in those
// folders (for "-", the temporary folder). "" or the first problem, naming
// the file. With change false (--dry-run) the same checks are made and
// nothing is made or removed: a folder that would be made is taken as made.
std::string PrepareTargets(const std::vector<std::string>& targets, bool createFolders,
                           bool change = true);

// What to do with an output that exists already.
enum class ExistingOutput {
  kOverwrite,  // as lame: replace it
  kSkipNewer,  // --skip-existing: leave it when it is newer than the input
  kRefuse,     // --no-clobber: leave it, and count the file as failed
};

// Why input is not to be encoded into target under policy: "" to encode.
// *refused is true when that counts as a failure.
std::string ExistingReason(const std::string& input, const std::string& target,
                           ExistingOutput policy, bool* refused);

// Why an existing target is not to be replaced: one marked read-only (no
// write permission for anyone; Windows' read-only attribute) is refused, as
// lame refuses it, unless force (--force). "" to go on: force, no such
// file, a writable one, or standard output.
std::string ReadOnlyRefusal(const std::string& target, bool force);

// True when target already exists and is the file input names: encoding
// would overwrite the audio it reads.
bool OutputIsInput(const std::string& input, const std::string& target);

}  // namespace orvane::encode
