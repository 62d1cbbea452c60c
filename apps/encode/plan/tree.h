// Folders as inputs: each walked to its depth and mirrored under the output
// folder. Audio that can be read is encoded, MP3 files and cover images are
// copied as they are, other lossy audio is left out with a note (unless
// --allow-lossy), and anything else is left out and accounted for.
#pragma once

#include <string>
#include <vector>

namespace orvane::encode {

enum class TreeAction {
  kEncode,     // into the same place under the output folder, named .mp3
  kCopy,       // an MP3 or a cover image, copied under the same name
  kSkipLossy,  // lossy audio other than MP3, without --allow-lossy
  kLeaveOut,   // not audio: named in the counts and the log, never touched (no target)
};

struct TreeFile {
  std::string input;   // UTF-8
  std::string target;  // UTF-8, under the output folder
  TreeAction action = TreeAction::kEncode;
  // The folder the input is in, as the album it belongs to with
  // --replaygain album.
  std::string album;
  // Why the input is refused before any work (counted as failed); "" to go
  // on.
  std::string refusal;
};

// True when name (without its folder) is a cover image that travels with
// the music: cover, folder or front, as JPEG, PNG, GIF, BMP or WebP, in any
// case.
bool IsCoverImage(const std::string& name);

// The work for inputs (files and folders, UTF-8) with outputFolder (UTF-8):
// a folder's files at any depth, in name order, each at its path inside
// that folder below outputFolder/NAME, NAME being the folder's own name
// (as cp -r and rsync), or below outputFolder itself when the input ends
// with a separator ("music/") or is "." or ".."; a file under outputFolder
// by its name.
// Hidden files and folders (a leading dot, as the temporaries have) and the
// output folder itself, when it lies inside an input, are passed over.
// Returns "" or why a folder cannot be walked.
std::string PlanTree(const std::vector<std::string>& inputs, const std::string& outputFolder,
                     bool allowLossy, std::vector<TreeFile>* files);

// True when any input names a folder.
bool HasFolderInput(const std::vector<std::string>& inputs);

}  // namespace orvane::encode
