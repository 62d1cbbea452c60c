// One output of orvane-encode: the name it is to have (a file, or "-" for
// standard output), the temporary it is written under in the same folder
// (the system's temporary folder for standard output), and the steps that
// take the temporary to its place. The only code of the program that makes
// a folder current or renames a file, so that an interrupted, failed or
// killed run leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace orvane::encode {

class OutputTarget {
 public:
  // target: the output's full name (UTF-8), or "-". temporary: the full name
  // of a temporary already written for it (by a worker process), or "" for
  // one not made yet, whose name is chosen here.
  explicit OutputTarget(std::string target, std::string temporary = {});

  const std::string& target() const { return target_; }
  bool toStandardOutput() const;
  // The temporary's full name (UTF-8).
  const std::string& temporary() const { return temporary_; }
  // The temporary's bare name without ".mp3", which the plug-in adds: short
  // and ASCII, as the plug-in's paths in the ANSI code page must be.
  std::string temporaryBase() const;

  // Runs work with the temporary's folder as the current folder, so that the
  // plug-in and the tag component, which take names of a Windows path's
  // length, reach the temporary by its bare name whatever the folder's
  // length. Returns work's result, or why the folder could not be entered or
  // left again (then work did not run, or every later relative name would
  // be wrong).
  std::string InFolder(const std::function<std::string()>& work) const;

  // Puts the finished temporary in the target's place: renamed over it, or
  // copied to standard output and removed. *bytes is then the file's size.
  // "" or the reason; on failure the temporary is removed and the target is
  // as it was.
  std::string Commit(uint64_t* bytes);

  // Copies source (UTF-8) into the temporary and commits it. "" or the
  // reason, as for Commit.
  std::string CommitCopyOf(const std::string& source);

  // Removes the temporary, if any.
  void Discard();

 private:
  std::string target_;
  std::string temporary_;
};

}  // namespace orvane::encode
