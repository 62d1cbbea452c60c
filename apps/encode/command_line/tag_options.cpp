/*
 * Strips the tag-kind options out of an argument list and applies each to a TagOutput that starts
 * from its defaults with ID3v2 switched on. Match recognises an option in either its "--name
 * value" or its "--name=value" form. TakeTagOutputOptions walks the arguments once, letting a
 * later option override an earlier one. Every argument it does not recognise is kept in order. A
 * "--" ends the scan.
 */
#include <string>
#include <vector>

#include "apps/encode/command_line/tag_options.h"

namespace orvane::encode {
namespace {

// "--name=value" or "--name value": the value, and how many arguments the
// option took; 0 when arg is not that option.
size_t Match(const std::vector<std::string>& args, size_t i, const std::string& name,
             bool takesValue, std::string* value, std::string* problem) {
  const std::string& arg = args[i];
  const std::string flag = "--" + name;
  // A valued option with nothing after it still reports 1 argument used, but sets *problem;
  // callers must check problem before using value.
  if (arg == flag) {
    if (!takesValue) return 1;
    if (i + 1 >= args.size()) {
      *problem = flag + " needs a value";
      return 1;
    }
    *value = args[i + 1];
    return 2;
  }
  // Comparing against flag plus "=" keeps "--tagsx" from matching "--tags"; "--tags=" yields an
  // empty value.
  if (takesValue && arg.compare(0, flag.size() + 1, flag + "=") == 0) {
    *value = arg.substr(flag.size() + 1);
    return 1;
  }
  return 0;
}

}  // namespace

std::string TakeTagOutputOptions(std::vector<std::string>* args, TagOutput* out) {
  *out = TagOutput{};
  out->id3v2 = true;
  std::vector<std::string> rest;
  std::string problem;
  for (size_t i = 0; i < args->size();) {
    const std::string& arg = (*args)[i];
    // The "--" itself and everything after it pass through untouched, so option-like file names
    // there are never taken.
    if (arg == "--") {
      rest.insert(rest.end(), args->begin() + static_cast<std::ptrdiff_t>(i), args->end());
      break;
    }
    std::string value;
    size_t used = 0;
    if ((used = Match(*args, i, "tags", true, &value, &problem)) != 0) {
      if (!problem.empty()) return problem;
      // "both" and "id3v2" both switch ID3v2 on and differ only in APE: "--tags ape --tags id3v2"
      // ends with ID3v2 alone.
      if (value == "both" || value == "id3v2") {
        out->ape = value == "both";
        out->id3v2 = true;
      } else if (value == "ape") {
        out->ape = true;
        out->id3v2 = false;
      } else {
        return "--tags takes both, ape or id3v2, not \"" + value + "\"";
      }
    } else if ((used = Match(*args, i, "id3v2-only", false, &value, &problem)) != 0) {
      out->ape = false;
      out->id3v2 = true;
    } else if ((used = Match(*args, i, "add-id3v2", false, &value, &problem)) != 0) {
      // Unlike --id3v2-only, this leaves the APE choice as it was.
      out->id3v2 = true;
    } else if ((used = Match(*args, i, "id3v2-version", true, &value, &problem)) != 0) {
      if (!problem.empty()) return problem;
      if (value != "3" && value != "4") {
        return "--id3v2-version takes 3 or 4, not \"" + value + "\"";
      }
      out->version = value == "3" ? id3v2::Version::k23 : id3v2::Version::k24;
    } else if ((used = Match(*args, i, "cover", true, &value, &problem)) != 0 ||
               (used = Match(*args, i, "ti", true, &value, &problem)) != 0) {
      // Both spellings share the checks, so an empty --ti value is reported under the name
      // --cover.
      if (!problem.empty()) return problem;
      if (value.empty()) return "--cover needs a file name";
      out->coverPath = value;
    } else if ((used = Match(*args, i, "ape-cover", false, &value, &problem)) != 0) {
      out->coverInApe = true;
    } else if ((used = Match(*args, i, "cover-max-size", true, &value, &problem)) != 0 ||
               (used = Match(*args, i, "cover-max-bytes", true, &value, &problem)) != 0) {
      if (!problem.empty()) return problem;
      // Which of the two names matched is read back from the argument's prefix, because Match
      // reports only how many arguments it took.
      const bool side = (*args)[i].rfind("--cover-max-size", 0) == 0;
      const char* name = side ? "--cover-max-size" : "--cover-max-bytes";
      // Digits only, and a bound that keeps the scaling's sizes in range.
      const long long most = side ? 65535 : 1LL << 30;
      long long number = 0;
      // Ten digits at most keeps the accumulated number well inside long long before the range
      // check. An empty value fails, and so does any non-digit; "+5" and "-1" are both refused.
      bool good = !value.empty() && value.size() <= 10;
      for (const char c : value) {
        good = good && c >= '0' && c <= '9';
        if (good) number = number * 10 + (c - '0');
      }
      // Sides must be 16..65535 pixels and byte limits 1024..2^30; for example, "--cover-max-size
      // 70000" is refused.
      if (!good || number < (side ? 16 : 1024) || number > most) {
        return std::string(name) + (side ? " takes pixels from 16 to 65535" : " takes bytes from 1024 up") +
               ", not \"" + value + "\"";
      }
      if (side) {
        out->coverMaxSide = static_cast<int>(number);
      } else {
        out->coverMaxBytes = static_cast<size_t>(number);
      }
    } else if ((used = Match(*args, i, "no-source-tags", false, &value, &problem)) != 0) {
      out->fromSource = false;
    } else {
      rest.push_back(arg);
      used = 1;
    }
    // Moves past the option and, for the "--name value" form, past its value too.
    i += used;
  }
  *args = std::move(rest);
  return {};
}

}  // namespace orvane::encode
