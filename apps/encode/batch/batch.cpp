#include "apps/encode/batch/batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/encode/batch/completion.h"
#include "apps/encode/finish/gain.h"
#include "apps/encode/process/interrupt.h"
#include "apps/encode/batch/messages.h"
#include "apps/encode/process/process.h"
#include "apps/encode/batch/protocol.h"
#include "apps/encode/command_line/quality.h"
#include "apps/encode/process/run_store.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// How long workers get to clean up after an interrupt before they are ended.
constexpr auto kStopGrace = std::chrono::seconds(10);
// Workers report progress at most this often.
constexpr double kProgressSeconds = 0.1;

EncodeJob MakeJob(const BatchInput& item, const BatchSettings& settings, const TrackInfo* track) {
  EncodeJob job;
  job.input = item.input;
  job.readFrom = item.readFrom;
  job.target = item.target;
  job.track = settings.tags ? track : nullptr;
  job.chunkBytes = settings.chunkBytes;
  job.dither = settings.dither;
  job.allowLossy = settings.allowLossy;
  job.allowDamaged = settings.allowDamaged;
  job.downmix = settings.downmix;
  return job;
}

// The inputs to encode: those not skipped.
std::deque<size_t> ToEncode(const std::vector<BatchInput>& inputs) {
  std::deque<size_t> indexes;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].skip.empty() && !inputs[i].copy) indexes.push_back(i);
  }
  return indexes;
}

// An input to encode in this process: its index and its job (no hooks yet).
struct PendingJob {
  size_t index = 0;
  EncodeJob job;
};

std::vector<PendingJob> JobsToEncode(const std::vector<BatchInput>& inputs,
                                     const BatchSettings& settings, const TrackInfo* track) {
  std::vector<PendingJob> jobs;
  for (const size_t i : ToEncode(inputs)) jobs.push_back({i, MakeJob(inputs[i], settings, track)});
  return jobs;
}

// ------------------------------------------------------------ the parent

struct Event {
  enum class Kind { kProgress, kDone } kind = Kind::kProgress;
  size_t index = 0;
  uint64_t frames = 0;
  uint32_t rate = 0;
  EncodeResult result;
  int32_t row = 0;
  FileMeter meter;  // with --replaygain, the file's samples
};

// What the worker threads and the main thread share.
class Shared {
 public:
  explicit Shared(std::deque<size_t> jobs) : queue_(std::move(jobs)) {}

  // The next input to encode; false when none is left or the batch stops.
  bool Take(size_t* index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_ || queue_.empty()) return false;
    *index = queue_.front();
    queue_.pop_front();
    return true;
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  void Post(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    changed_.notify_one();
  }
  void ThreadEnded(const std::string& why) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++ended_;
      if (!why.empty()) lastWorkerError_ = why;
    }
    changed_.notify_one();
  }
  // Waits a little for events; takes them all. True once every thread ended
  // and nothing is left to take.
  bool Wait(std::deque<Event>* events, size_t threads) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return !events_.empty() || ended_ == threads; });
    events->swap(events_);
    events_.clear();
    return ended_ == threads && events->empty();
  }
  std::deque<size_t> Untaken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_;
  }
  std::string lastWorkerError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastWorkerError_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<size_t> queue_;
  bool stopped_ = false;
  std::deque<Event> events_;
  size_t ended_ = 0;
  std::string lastWorkerError_;
};

EncodeResult Failed(const std::string& input, const std::string& why) {
  EncodeResult result;
  result.error = input + ": " + why;
  return result;
}

// Waits for the worker's first line; "" once it is ready, else why not.
std::string AwaitReady(LineReader& lines) {
  std::string line;
  if (!lines.Next(&line)) return "a worker process ended before it was ready";
  const Fields fields = DecodeMessage(line);
  if (fields.size() == 2 && fields[0] == "fatal") return fields[1];
  if (fields.size() != 1 || fields[0] != "ready") return "a worker process said something unexpected";
  return {};
}

// One file through a worker: what it says until its "done". "" when the
// file ended (posted as an event), else why the worker is lost.
std::string ServeFile(WorkerProcess* worker, LineReader& lines, size_t index,
                      const BatchInput& item, ReplayGainMode replayGain, Shared* shared) {
  std::string opened;
  FileMeter meter;
  std::vector<int16_t> samples;
  std::string line;
  std::string why;
  if (!worker->Send(JobMessage(index, item.input, item.target))) {
    why = "a worker process stopped taking files";
  }
  while (why.empty()) {
    if (!lines.Next(&line)) {
      why = "a worker process ended in the middle of a file";
      break;
    }
    const Fields fields = DecodeMessage(line);
    Event event;
    size_t samplesIndex = 0;
    uint32_t rate = 0;
    uint16_t channels = 0;
    if (ParseSamples(fields, &samplesIndex, &rate, &channels, &samples)) {
      if (samplesIndex == index && replayGain != ReplayGainMode::kOff) {
        meter.Add(samples.data(), samples.size() / channels, rate, channels);
      }
    } else if (ParseProgress(fields, &event.index, &event.frames, &event.rate)) {
      event.kind = Event::Kind::kProgress;
      shared->Post(std::move(event));
    } else if (fields.size() == 2 && fields[0] == "opened") {
      opened = fields[1];
    } else if (ParseDone(fields, &event.index, &event.result, &event.row)) {
      event.kind = Event::Kind::kDone;
      event.meter = std::move(meter);
      shared->Post(std::move(event));
      return {};
    } else {
      why = "a worker process said something unexpected";
    }
  }
  Event event;
  event.kind = Event::Kind::kDone;
  event.index = index;
  event.result = Failed(item.input, why);
  // A cut-short temporary would never be finished: the main thread removes
  // it (only that thread names files, as it may change folders to do so).
  event.result.outputPath = opened;
  event.result.interrupted = Interrupted();
  shared->Post(std::move(event));
  return why;
}

// One worker's thread: hands it file after file and passes on what it says.
void ServeWorker(WorkerProcess* worker, const std::vector<BatchInput>& inputs,
                 ReplayGainMode replayGain, Shared* shared) {
  LineReader lines([worker](char* buffer, size_t size) { return worker->Receive(buffer, size); });
  std::string why = AwaitReady(lines);
  size_t index = 0;
  while (why.empty() && shared->Take(&index)) {
    why = ServeFile(worker, lines, index, inputs[index], replayGain, shared);
  }
  worker->CloseInput();
  shared->ThreadEnded(why);
}

// ------------------------------------------------------------ the worker

class Throttle {
 public:
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::duration<double>(kProgressSeconds)) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_{};
};

int Fatal(const std::string& why) {
  SendToParent(EncodeMessage({"fatal", why}));
  return kExitFailed;
}

}  // namespace

int RunSequential(const PluginApi& api, const std::vector<BatchInput>& inputs,
                  const BatchSettings& settings, BatchReport* report) {
  std::unique_ptr<RunQualityStore> store;
  if (settings.runQuality) {
    std::string problem;
    store = RunQualityStore::Create(*settings.runQuality, &problem);
    if (!store) {
      report->Error(problem);
      return kExitFailed;
    }
  }
  const TrackInfo track = MakeTrackInfo(settings);
  std::vector<PendingJob> jobs = JobsToEncode(inputs, settings, &track);
  Completion completion(settings, inputs, report);
  bool interrupted = false;
  for (PendingJob& pending : jobs) {
    const size_t i = pending.index;
    EncodeJob& job = pending.job;
    if (Interrupted()) {
      interrupted = true;
      report->Error("interrupted");
      break;
    }
    const int32_t row = settings.runQuality ? *settings.runQuality : StoredQualityRow();
    job.progress = [&](uint64_t frames, uint32_t rate) { report->Progress(i, frames, rate); };
    FileMeter meter;
    if (settings.replayGain != ReplayGainMode::kOff) {
      job.samples = [&meter](const int16_t* samples, size_t frames, uint32_t rate,
                             uint16_t channels) { meter.Add(samples, frames, rate, channels); };
    }
    EncodeResult result = EncodeFile(api, job);
    interrupted = result.interrupted;
    completion.Done(i, std::move(result), row, std::move(meter));
    if (interrupted) break;
  }
  return completion.End(interrupted);
}

namespace {

// Starts up to count workers, each told the settings; none with the reason
// on report.
std::vector<std::unique_ptr<WorkerProcess>> StartWorkers(int count, const BatchSettings& settings,
                                                         BatchReport* report) {
  std::vector<std::unique_ptr<WorkerProcess>> processes;
  for (int i = 0; i < count; ++i) {
    std::string error;
    std::unique_ptr<WorkerProcess> process = WorkerProcess::Start({"--worker"}, &error);
    if (!process) {
      if (processes.empty()) report->Error(error);
      break;  // fewer workers than asked still do the work
    }
    process->Send(SetupMessage(settings));
    processes.push_back(std::move(process));
  }
  return processes;
}

// The main thread while workers encode: progress and finished files to the
// report and completion, Ctrl-C passed on (and, after a grace, workers
// ended). True when interrupted.
bool Supervise(const std::vector<std::unique_ptr<WorkerProcess>>& processes, size_t threads,
               Shared* shared, Completion* completion, BatchReport* report) {
  bool interrupted = false;
  bool killed = false;
  std::chrono::steady_clock::time_point stopAt{};
  std::deque<Event> events;
  for (;;) {
    const bool finished = shared->Wait(&events, threads);
    for (Event& event : events) {
      if (event.kind == Event::Kind::kProgress) {
        report->Progress(event.index, event.frames, event.rate);
      } else {
        completion->Done(event.index, std::move(event.result), event.row, std::move(event.meter));
      }
    }
    if (finished) return interrupted;
    if (Interrupted() && !interrupted) {
      interrupted = true;
      shared->Stop();
      // A Ctrl-C on the terminal reached them too; a signal sent to this
      // process alone did not.
      for (const auto& process : processes) process->Interrupt();
      stopAt = std::chrono::steady_clock::now() + kStopGrace;
    }
    if (interrupted && !killed && std::chrono::steady_clock::now() > stopAt) {
      killed = true;
      for (const auto& process : processes) process->Kill();
    }
  }
}

}  // namespace

int RunParallel(int workers, const std::vector<BatchInput>& inputs, const BatchSettings& settings,
                BatchReport* report) {
  std::vector<std::unique_ptr<WorkerProcess>> processes = StartWorkers(workers, settings, report);
  if (processes.empty()) return kExitFailed;
  Completion completion(settings, inputs, report);
  Shared shared(ToEncode(inputs));
  std::vector<std::thread> threads;
  for (const auto& process : processes) {
    threads.emplace_back(ServeWorker, process.get(), std::cref(inputs), settings.replayGain,
                         &shared);
  }
  const bool interrupted = Supervise(processes, threads.size(), &shared, &completion, report);
  for (std::thread& thread : threads) thread.join();
  processes.clear();  // waits for each to end

  if (interrupted) {
    // Workers between files have nothing to remove; the status still tells.
    if (!completion.toldInterrupt()) report->Error("interrupted");
  } else {
    // Files that no worker could take: every one of them ended.
    const std::string why = shared.lastWorkerError();
    for (const size_t index : shared.Untaken()) {
      completion.Done(index, Failed(inputs[index].input, why.empty() ? "not encoded" : why), 0,
                      FileMeter());
    }
  }
  return completion.End(interrupted);
}

int RunWorker() {
  CatchInterrupts();
  LineReader lines(ReceiveFromParent);
  std::string line;
  BatchSettings settings;
  if (!lines.Next(&line) || !ParseSetup(DecodeMessage(line), &settings)) {
    return Interrupted() ? kExitInterrupted : Fatal("a worker got no settings");
  }
  std::string error;
  const std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(settings.pluginPath, &error);
  if (!plugin) return Fatal(error);
  std::unique_ptr<RunQualityStore> store;
  if (settings.runQuality) {
    store = RunQualityStore::Create(*settings.runQuality, &error);
    if (!store) return Fatal(error);
  }
  SendToParent(EncodeMessage({"ready"}));
  const TrackInfo track = MakeTrackInfo(settings);
  while (lines.Next(&line)) {
    size_t index = 0;
    BatchInput item;
    if (!ParseJob(DecodeMessage(line), &index, &item.input, &item.target)) {
      return Fatal("a worker got a job it cannot read");
    }
    const int32_t row = settings.runQuality ? *settings.runQuality : StoredQualityRow();
    EncodeJob job = MakeJob(item, settings, &track);
    Throttle throttle;
    job.progress = [&](uint64_t frames, uint32_t rate) {
      if (throttle.Due()) SendToParent(ProgressMessage(index, frames, rate));
    };
    if (settings.replayGain != ReplayGainMode::kOff) {
      // The parent measures: an album's meters must all be in one process.
      job.samples = [index](const int16_t* samples, size_t frames, uint32_t rate,
                            uint16_t channels) {
        SendToParent(SamplesMessage(index, rate, channels, samples, frames));
      };
    }
    job.opened = [](const std::string& outputPath) {
      // So that the parent can remove it if this process dies in the middle.
      SendToParent(EncodeMessage({"opened", outputPath}));
    };
    const EncodeResult result = EncodeFile(plugin->api(), job);
    SendToParent(DoneMessage(index, result, row));
    if (result.interrupted) return kExitInterrupted;
  }
  return Interrupted() ? kExitInterrupted : kExitOk;
}

}  // namespace orvane::encode
