// The build without TagLib (the Windows programs): every call says so.
#include "id3v2/id3v2_tag.h"

namespace orvane::id3v2 {
namespace {

// The one message every refusal in this build gives, so callers see the same problem text
// whichever operation they tried.
constexpr const char* kNotHere =
    "ID3v2 tags are not available in this build: the Windows programs are built without "
    "TagLib; use the Linux build";

// Sets *problem and returns false; problem is dereferenced unchecked, so callers must pass a real
// string.
bool Refuse(std::string* problem) {
  *problem = kNotHere;
  return false;
}

}  // namespace

// Always false here, in line with every operation below refusing.
bool Available() { return false; }
bool ReadTag(const std::string&, TagRead*, std::string* problem) { return Refuse(problem); }
bool WriteTag(const std::string&, const Values&, Version, std::string* problem) {
  return Refuse(problem);
}
bool UpdateTag(const std::string&, const Properties&, Version, std::string* problem) {
  return Refuse(problem);
}
bool StripTag(const std::string&, bool*, std::string* problem) { return Refuse(problem); }
bool ReadSourceTags(const std::string&, Values*, std::string* problem) { return Refuse(problem); }

}  // namespace orvane::id3v2
