// The loudness meter against signals of known loudness: the level cases of
// EBU Tech 3341 that can be synthesised here, the peak, and the album
// measured over several streams at once.
#include "audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/replay_gain.h"

namespace orvane::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A stretch of sine at a peak level in dBFS (0 dB: the int16 full scale
// that the meter takes, 32768).
struct Tone {
  double seconds;
  double dbfs;
  double hertz;
};

// Interleaved 16-bit samples of the tones one after another, the same in
// every channel; the phase runs on across the tones.
std::vector<int16_t> Tones(const std::vector<Tone>& tones, uint32_t rate, uint16_t channels) {
  std::vector<int16_t> samples;
  size_t n = 0;
  for (const Tone& tone : tones) {
    const double amplitude = std::pow(10.0, tone.dbfs / 20.0) * 32768.0;
    const auto frames = static_cast<size_t>(std::llround(tone.seconds * rate));
    for (size_t i = 0; i < frames; ++i, ++n) {
      const double value = amplitude * std::sin(2 * kPi * tone.hertz * static_cast<double>(n) / rate);
      const auto sample = static_cast<int16_t>(std::lround(std::fmin(value, 32767.0)));
      for (uint16_t c = 0; c < channels; ++c) samples.push_back(sample);
    }
  }
  return samples;
}

std::unique_ptr<LoudnessMeter> Meter(uint32_t rate, uint16_t channels) {
  std::string error;
  std::unique_ptr<LoudnessMeter> meter = LoudnessMeter::Create(rate, channels, &error);
  EXPECT_NE(meter, nullptr) << error;
  EXPECT_TRUE(error.empty()) << error;
  return meter;
}

Measurement Measure(const std::vector<Tone>& tones, uint32_t rate, uint16_t channels) {
  const std::unique_ptr<LoudnessMeter> meter = Meter(rate, channels);
  if (!meter) return {};
  const std::vector<int16_t> samples = Tones(tones, rate, channels);
  EXPECT_TRUE(meter->AddInt16(samples.data(), samples.size() / channels));
  return meter->Measure();
}

TEST(Loudness, PublishedLevelCasesMeasureAsExpected) {
  struct Row {
    const char* why;
    std::vector<Tone> tones;
    double lufs;
  };
  const Row cases[] = {
      {"3341 case 1", {{20, -23, 1000}}, -23.0},
      {"3341 case 2", {{20, -33, 1000}}, -33.0},
      // The quiet ends fall under the relative gate (10 LU below the mean).
      {"3341 case 3", {{10, -36, 1000}, {60, -23, 1000}, {10, -36, 1000}}, -23.0},
      // The quietest ends fall under the absolute gate (-70 LUFS) as well.
      {"3341 case 4",
       {{10, -72, 1000}, {10, -36, 1000}, {60, -23, 1000}, {10, -36, 1000}, {10, -72, 1000}},
       -23.0},
      // Both levels pass the gates: the result is their energy mean.
      {"3341 case 5", {{20, -26, 1000}, {20.1, -20, 1000}, {20, -26, 1000}}, -23.0},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    const Measurement m = Measure(c.tones, 48000, 2);
    ASSERT_TRUE(m.loudness.has_value());
    EXPECT_NEAR(*m.loudness, c.lufs, 0.1);
  }
}

TEST(Loudness, MinusTwentyThreeGivesPlusFiveDecibels) {
  // Case 1 as published: within 0.1 of -23 LUFS, so within 0.1 of +5 dB.
  const Measurement case1 = Measure({{20, -23, 1000}}, 48000, 2);
  ASSERT_TRUE(case1.loudness.has_value());
  EXPECT_NEAR(GainFor(*case1.loudness), 5.0, 0.1);
  // At 997 Hz, where the K filter's gain is exactly what the -0.691 of the
  // formula takes back, the figure is -23.00 to two decimals: "+5.00 dB".
  struct Row {
    uint32_t rate;
    uint16_t channels;
    const char* why;
  };
  for (const Row& c : {Row{48000, 2, "48 kHz stereo"}, Row{44100, 2, "44.1 kHz stereo"},
                        Row{48000, 1, "48 kHz mono"}}) {
    SCOPED_TRACE(c.why);
    const Measurement m = Measure({{20, -23, 997}}, c.rate, c.channels);
    ASSERT_TRUE(m.loudness.has_value());
    EXPECT_NEAR(*m.loudness, -23.0, 0.005);
    EXPECT_EQ(GainText(GainFor(*m.loudness)), "+5.00 dB");
  }
}

TEST(Loudness, MonoCountsAsHeardFromBothSpeakers) {
  const Measurement mono = Measure({{10, -20, 997}}, 44100, 1);
  const Measurement stereo = Measure({{10, -20, 997}}, 44100, 2);
  ASSERT_TRUE(mono.loudness && stereo.loudness);
  EXPECT_NEAR(*mono.loudness, *stereo.loudness, 0.01);
}

TEST(Loudness, NothingAboveTheAbsoluteGateHasNoLoudness) {
  struct Row {
    const char* why;
    std::vector<Tone> tones;
  };
  const Row cases[] = {
      {"digital silence", {{5, -400, 1000}}},
      {"under the absolute gate", {{5, -75, 1000}}},
      {"shorter than one 400 ms block", {{0.3, -10, 1000}}},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(Measure(c.tones, 48000, 2).loudness.has_value());
  }
}

TEST(Loudness, PeakIsTheTruePeakBetweenSamples) {
  // A sine at a quarter of the rate, started 45 degrees in: every sample
  // lies at 0.707 of the wave's crest, which falls between samples.
  const uint32_t rate = 48000;
  const double amplitude = 0.5;
  std::vector<float> samples;
  for (size_t n = 0; n < rate; ++n) {
    const auto value = static_cast<float>(amplitude * std::sin(kPi / 2 * static_cast<double>(n) + kPi / 4));
    samples.push_back(value);
    samples.push_back(value);
  }
  const std::unique_ptr<LoudnessMeter> meter = Meter(rate, 2);
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(meter->AddFloat(samples.data(), rate));
  const double samplePeak = amplitude * std::sqrt(0.5);
  EXPECT_NEAR(meter->Measure().peak, amplitude, 0.02);
  EXPECT_GT(meter->Measure().peak, samplePeak + 0.1);
  // An ordinary tone: the peak is its level.
  EXPECT_NEAR(Measure({{2, -6, 997}}, 44100, 2).peak, std::pow(10.0, -6 / 20.0), 0.005);
}

TEST(Loudness, AlbumIsOneMeasurementOfAllTheAudio) {
  const std::vector<Tone> loud = {{15, -23, 997}};
  const std::vector<Tone> quiet = {{15, -33, 997}};
  const std::unique_ptr<LoudnessMeter> first = Meter(44100, 2);
  const std::unique_ptr<LoudnessMeter> second = Meter(44100, 2);
  const std::unique_ptr<LoudnessMeter> both = Meter(44100, 2);
  ASSERT_TRUE(first && second && both);
  const std::vector<int16_t> a = Tones(loud, 44100, 2);
  const std::vector<int16_t> b = Tones(quiet, 44100, 2);
  first->AddInt16(a.data(), a.size() / 2);
  second->AddInt16(b.data(), b.size() / 2);
  both->AddInt16(a.data(), a.size() / 2);
  both->AddInt16(b.data(), b.size() / 2);

  const std::optional<double> album = AlbumLoudness({first.get(), second.get()});
  const std::optional<double> loudTrack = first->Measure().loudness;
  const std::optional<double> quietTrack = second->Measure().loudness;
  const std::optional<double> concatenated = both->Measure().loudness;
  ASSERT_TRUE(album && loudTrack && quietTrack && concatenated);
  EXPECT_LT(*album, *loudTrack);
  EXPECT_GT(*album, *quietTrack);
  // The blocks that straddle the join are all that tell the two apart.
  EXPECT_NEAR(*album, *concatenated, 0.02);
  // Energies, not decibels, are averaged: -23 and -33 make about -25.6,
  // well above the -28 of a mean of the two figures.
  EXPECT_NEAR(*album, -25.6, 0.1);
}

TEST(Loudness, AlbumWithASilentTrackIsTheOthersLoudness) {
  const std::unique_ptr<LoudnessMeter> tone = Meter(44100, 2);
  const std::unique_ptr<LoudnessMeter> silence = Meter(44100, 2);
  ASSERT_TRUE(tone && silence);
  const std::vector<int16_t> a = Tones({{10, -20, 997}}, 44100, 2);
  const std::vector<int16_t> zeros(44100 * 2 * 10, 0);
  tone->AddInt16(a.data(), a.size() / 2);
  silence->AddInt16(zeros.data(), zeros.size() / 2);
  const std::optional<double> album = AlbumLoudness({tone.get(), silence.get()});
  ASSERT_TRUE(album.has_value());
  EXPECT_NEAR(*album, *tone->Measure().loudness, 0.01);
  EXPECT_FALSE(AlbumLoudness({}).has_value());
  EXPECT_FALSE(AlbumLoudness({silence.get()}).has_value());
}

TEST(Loudness, FormatsThatCannotBeMeasuredAreRefused) {
  struct Row {
    uint32_t rate;
    uint16_t channels;
    const char* reason;
  };
  const Row cases[] = {
      {44100, 0, "0 channels"},
      {44100, 6, "6 channels"},
      {0, 2, "0 Hz"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.reason);
    std::string error;
    EXPECT_EQ(LoudnessMeter::Create(c.rate, c.channels, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace orvane::audio
