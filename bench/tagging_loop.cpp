// Close's tagging on a real file, again and again: the seven puts and the
// append of the tag behind the file's last byte (TagFinishedFile, as Close
// calls it on the file its run has just written, which it neither scans nor
// strips). Between rounds, untimed, the file is cut back to its size before
// the first, so that every round tags the same untagged file. Prints the
// median and the best time of one round in microseconds, as JSON.
//   orvane_tagging_loop FILE ROUNDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "plugin/close_tagging.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane_tagging_loop FILE ROUNDS\n");
    return 2;
  }
  const long rounds = std::max(1L, std::strtol(argv[2], nullptr, 10));
  const TrackInfo track{7,      "A Title of Some Length", "An Artist",
                        "An Album", "Rock", "2024", "Encoded by the Orvane plug-in"};
  std::error_code error;
  const auto untagged = std::filesystem::file_size(argv[1], error);
  if (error) {
    std::fprintf(stderr, "orvane_tagging_loop: cannot read the size of %s\n", argv[1]);
    return 1;
  }
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(rounds));
  for (long i = 0; i < rounds; ++i) {
    std::filesystem::resize_file(argv[1], untagged, error);
    const auto start = std::chrono::steady_clock::now();
    orvane::plugin::TagFinishedFile(argv[1], &track);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  std::printf("{\"median_us\": %.3f, \"best_us\": %.3f, \"rounds\": %ld}\n", micros[micros.size() / 2],
              micros.front(), rounds);
  return 0;
}
