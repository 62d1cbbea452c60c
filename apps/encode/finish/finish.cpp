/*
 * Completes or discards one encoded file. A failed result only has its temporary discarded, and an
 * interrupted one gets its error reworded. For an ok result, the tag values are gathered and
 * planned in memory first. Then the tags are applied, and the audio optionally verified, inside
 * OutputTarget's InFolder. Only after that is the file committed over the target or to standard
 * output; any problem discards the temporary and turns the result into a failure.
 */
#include "apps/encode/finish/finish.h"

#include <utility>
#include <vector>

#include "apps/encode/finish/carried_tags.h"
#include "apps/encode/finish/verify.h"
#include "apps/encode/output/output_target.h"
#include "apps/encode/output/standard_streams.h"
#include "platform/utf8_path.h"

namespace orvane::encode {

void DiscardFile(const std::string& target, EncodeResult* result) {
  // No temporary recorded means nothing was written, so there is nothing to remove.
  if (result->outputPath.empty()) return;
  OutputTarget(target, result->outputPath).Discard();
}

void FinishFile(const BatchSettings& settings, const GainItems& gain, const std::string& source,
                const std::string& target, EncodeResult* result) {
  if (!result->ok) {
    DiscardFile(target, result);
    // Only interrupted results get a new error; other failures keep the one they had.
    if (result->interrupted) {
      result->error = result->outputPath.empty()
                          ? "interrupted"
                          : "interrupted; removed the unfinished output, " + target + " is as it was";
    }
    return;
  }
  OutputTarget output(target, result->outputPath);
  // Everything the tags must hold is known before the file is touched.
  const id3v2::Values carried = ValuesForFile(settings, source, &result->warnings);
  std::vector<std::string> planWarnings;
  const TagPlan plan = PlanTags(settings, gain, carried, &planWarnings);
  for (const std::string& warning : planWarnings) result->warnings.push_back(target + ": " + warning);
  // The steps inside InFolder are given only the temporary's file name, not its full path.
  const std::string bareName =
      platform::ToUtf8(platform::FromUtf8(output.temporary()).filename());
  std::string why = output.InFolder([&] {
    std::string problem = ApplyTagPlan(plan, bareName, settings.verify);
    // Verification runs only after the tags were applied without a problem; the first problem ends
    // the chain.
    if (problem.empty() && settings.verify) problem = VerifyAudio(bareName, *result);
    return problem;
  });
  uint64_t bytes = 0;
  if (why.empty()) {
    // A failed commit also lands in why and fails the result below.
    why = output.Commit(&bytes);
  } else {
    output.Discard();
  }
  if (!why.empty()) {
    result->ok = false;
    result->error = output.toStandardOutput()
                        ? "standard output: not written, " + why
                        : target + ": not written, " + why + "; any earlier file of that name is kept";
    return;
  }
  // On success the result points at the final place instead of the temporary.
  result->outputPath = output.toStandardOutput() ? kStandardOutputName : target;
  result->outputBytes = bytes;
}

}  // namespace orvane::encode
