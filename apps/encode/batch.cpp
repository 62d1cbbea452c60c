/*
 * Encodes a list of inputs either one after another in this process, or spread across worker
 * processes that run this same program with --worker. In the parallel path, each worker process
 * gets its own thread running ServeWorker. That thread takes input indexes from Shared's queue,
 * sends one job at a time, and turns the worker's reply lines into Events posted back through
 * Shared. RunParallel's main thread drains those events into the report and the album list, passes
 * an interrupt on to the workers, and kills them once the grace period is over. RunWorker is the
 * other end of that exchange: a setup line, then "ready", then one job after another. Both runners
 * end through FinishBatch, which picks the exit status and, with album ReplayGain, hands the
 * collected files to FinishAlbum.
 */
#include "apps/encode/batch.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "apps/encode/carried_tags.h"
#include "apps/encode/gain.h"
#include "apps/encode/interrupt.h"
#include "apps/encode/messages.h"
#include "apps/encode/process.h"
#include "apps/encode/protocol.h"
#include "apps/encode/quality.h"
#include "apps/encode/run_store.h"
#include "platform/utf8_path.h"

namespace orvane::encode {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// How long workers get to clean up after an interrupt before they are ended.
constexpr auto kStopGrace = std::chrono::seconds(10);
// Workers report progress at most this often.
constexpr double kProgressSeconds = 0.1;

// Tags are attached only when settings.tags is set, so track may be null here even when the caller
// passed one. The progress, samples and opened hooks stay empty; each caller fills the ones it
// needs.
EncodeJob MakeJob(const BatchInput& item, const BatchSettings& settings, const TrackInfo* track) {
  EncodeJob job;
  job.input = item.input;
  job.outputBase = item.outputBase;
  job.track = settings.tags ? track : nullptr;
  job.keepTrackItem = settings.track.has_value();
  job.chunkBytes = settings.chunkBytes;
  return job;
}

// When the result carries an output path, the line names it; otherwise it is just "interrupted".
std::string InterruptedLine(const EncodeResult& result) {
  return result.outputPath.empty() ? "interrupted"
                                   : "interrupted; removed the unfinished " + result.outputPath;
}

// An interrupt outranks failures: two failed files plus an interrupt gives kExitInterrupted, and
// no failures without an interrupt gives 0.
int Status(const BatchReport& report, bool interrupted) {
  if (interrupted) return kExitInterrupted;
  return report.failures() == 0 ? kExitOk : kExitFailed;
}

// Once every file is done: the album's items, when asked for and the batch
// was not interrupted (a stopped batch writes nothing more).
int FinishBatch(const BatchSettings& settings, std::vector<AlbumFile>& album,
                BatchReport* report, bool interrupted) {
  // The album step can only turn a 0 into kExitFailed. It never runs after an interrupt or when
  // ReplayGain is not in album mode.
  const int status = Status(*report, interrupted);
  if (interrupted || settings.replayGain != ReplayGainMode::kAlbum) return status;
  return FinishAlbum(album, report) ? status : kExitFailed;
}

// ------------------------------------------------------------ the parent

struct Event {
  // One message from a worker thread to the main thread. kProgress uses index, frames and rate;
  // kDone uses index, result, row and meter.
  enum class Kind { kProgress, kDone } kind = Kind::kProgress;
  size_t index = 0;
  uint64_t frames = 0;
  uint32_t rate = 0;
  EncodeResult result;
  int32_t row = 0;
  std::unique_ptr<audio::LoudnessMeter> meter;  // with --replaygain, the file's
};

// What the worker threads and the main thread share.
class Shared {
 public:
  // The queue starts with every index from 0 to jobs-1 in order, so workers take the inputs in
  // list order.
  explicit Shared(size_t jobs) : untaken_(jobs) {
    for (size_t i = 0; i < jobs; ++i) queue_.push_back(i);
  }

  // The next input to encode; false when none is left or the batch stops.
  bool Take(size_t* index) {
    std::lock_guard<std::mutex> lock(mutex_);
    // After Stop, no index is handed out even if some are left. Those stay in the queue for
    // Untaken.
    if (stopped_ || queue_.empty()) return false;
    *index = queue_.front();
    queue_.pop_front();
    --untaken_;
    return true;
  }
  // Called by the main thread on interrupt. Each serving thread finishes the file it holds, then
  // its next Take returns false.
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  void Post(Event event) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    // Notifies after the lock is released, so the woken main thread does not block again on the
    // mutex.
    changed_.notify_one();
  }
  void ThreadEnded(const std::string& why) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Each serving thread calls this exactly once, as it exits. A later non-empty reason
      // overwrites an earlier one, so only the last is kept.
      ++ended_;
      if (!why.empty()) lastWorkerError_ = why;
    }
    changed_.notify_one();
  }
  // Waits a little for events; takes them all. True once every thread ended
  // and nothing is left to take.
  bool Wait(std::deque<Event>* events, size_t threads) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes on an event, when every thread has ended, or after 100 ms. So the main thread checks
    // for an interrupt and the kill deadline at least that often.
    changed_.wait_for(lock, std::chrono::milliseconds(100),
                      [&] { return !events_.empty() || ended_ == threads; });
    events->swap(events_);
    // After the swap, events_ holds the caller's already-handled events; clearing drops them.
    events_.clear();
    // True only when this round brought nothing. Events posted just before the last ThreadEnded
    // are therefore delivered on one more round before the caller stops.
    return ended_ == threads && events->empty();
  }
  std::deque<size_t> Untaken() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy; RunParallel reads it only after every thread has been joined.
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
  size_t untaken_;
  bool stopped_ = false;
  std::deque<Event> events_;
  size_t ended_ = 0;
  std::string lastWorkerError_;
};

EncodeResult Failed(const std::string& input, const std::string& why) {
  EncodeResult result;
  // The message has the form "input: why", for example "a.wav: not encoded".
  result.error = input + ": " + why;
  return result;
}

// One worker's thread: hands it file after file and passes on what it says.
void ServeWorker(WorkerProcess* worker, const std::vector<BatchInput>& inputs,
                 ReplayGainMode replayGain, Shared* shared) {
  LineReader lines([worker](char* buffer, size_t size) { return worker->Receive(buffer, size); });
  std::string line;
  std::string why;
  // Handshake: the first line must be "ready". A two-field "fatal" line passes on the worker's own
  // reason. Any other line ends this thread before it takes a file, and its share of files goes to
  // the other threads.
  if (!lines.Next(&line)) {
    shared->ThreadEnded("a worker process ended before it was ready");
    return;
  }
  Fields fields = DecodeMessage(line);
  if (fields.size() == 2 && fields[0] == "fatal") {
    shared->ThreadEnded(fields[1]);
    return;
  }
  if (fields.size() != 1 || fields[0] != "ready") {
    shared->ThreadEnded("a worker process said something unexpected");
    return;
  }
  size_t index = 0;
  // Once why is set the worker counts as lost and takes no more files. Files left in the queue go
  // to other workers, or are reported as failed at the end.
  while (why.empty() && shared->Take(&index)) {
    const BatchInput& item = inputs[index];
    std::string opened;
    bool done = false;
    FileMeter meter;
    std::vector<int16_t> samples;
    // A failed send sets why, which skips the read loop and leads to the failure event below.
    if (!worker->Send(JobMessage(index, item.input, item.outputBase))) {
      why = "a worker process stopped taking files";
    }
    while (why.empty() && !done) {
      if (!lines.Next(&line)) {
        why = "a worker process ended in the middle of a file";
        break;
      }
      fields = DecodeMessage(line);
      Event event;
      size_t samplesIndex = 0;
      uint32_t rate = 0;
      uint16_t channels = 0;
      // A samples line feeds the meter only when it belongs to the current job and ReplayGain is
      // on. Frames are samples per channel: 4096 stereo samples give 2048 frames.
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
        // The meter is finished only for a successful file, and that step may add figures to the
        // result before the event is posted.
        if (event.result.ok && replayGain != ReplayGainMode::kOff) {
          event.meter = meter.Finish(replayGain, &event.result);
        }
        shared->Post(std::move(event));
        done = true;
      } else {
        why = "a worker process said something unexpected";
      }
    }
    if (!done) {
      // A cut-short MP3 would pass for a whole one.
      if (!opened.empty()) {
        std::error_code error;
        // Passing an error_code keeps a failed removal from throwing; it is ignored.
        std::filesystem::remove(platform::FromUtf8(opened), error);
      }
      Event event;
      event.kind = Event::Kind::kDone;
      event.index = index;
      event.result = Failed(item.input, why);
      // The failure event keeps the opened path and this process's interrupt state, so the main
      // thread can report the interrupt line for it.
      event.result.outputPath = opened;
      event.result.interrupted = Interrupted();
      shared->Post(std::move(event));
    }
  }
  // Closing the worker's input ends RunWorker's job loop on the other side.
  worker->CloseInput();
  shared->ThreadEnded(why);
}

// ------------------------------------------------------------ the worker

class Throttle {
 public:
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    // True when at least 0.1 s has passed since the last true answer; last_ starts at the clock's
    // epoch.
    if (now - last_ < std::chrono::duration<double>(kProgressSeconds)) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_{};
};

int Fatal(const std::string& why) {
  // Before "ready", ServeWorker passes this reason on as the thread's error. After "ready", the
  // same line counts as unexpected there.
  SendToParent(EncodeMessage({"fatal", why}));
  return kExitFailed;
}

}  // namespace

int RunSequential(const PluginApi& api, const std::vector<BatchInput>& inputs,
                  const BatchSettings& settings, BatchReport* report) {
  std::unique_ptr<RunQualityStore> store;
  if (settings.runQuality) {
    std::string error;
    store = RunQualityStore::Create(*settings.runQuality, &error);
    // A quality store that cannot be created stops the batch before any file is encoded. The store
    // is held for the whole loop.
    if (!store) {
      report->Error(error);
      return kExitFailed;
    }
  }
  const TrackInfo track = MakeTrackInfo(settings);
  std::vector<AlbumFile> album(inputs.size());
  bool interrupted = false;
  for (size_t i = 0; i < inputs.size() && !interrupted; ++i) {
    // Checked before each file, so an interrupt between files starts no new one.
    if (Interrupted()) {
      interrupted = true;
      report->Error("interrupted");
      break;
    }
    const int32_t row = settings.runQuality ? *settings.runQuality : StoredQualityRow();
    EncodeJob job = MakeJob(inputs[i], settings, &track);
    // i is captured by reference, which holds because EncodeFile runs within this iteration.
    job.progress = [&](uint64_t frames, uint32_t rate) { report->Progress(i, frames, rate); };
    FileMeter meter;
    if (settings.replayGain != ReplayGainMode::kOff) {
      job.samples = [&meter](const int16_t* samples, size_t frames, uint32_t rate,
                             uint16_t channels) { meter.Add(samples, frames, rate, channels); };
    }
    EncodeResult result = EncodeFile(api, job);
    // Every input gets an album entry, failed ones included; only successful files get a meter.
    album[i] = {result.ok, inputs[i].input, result.outputPath, nullptr};
    if (result.ok && settings.replayGain != ReplayGainMode::kOff) {
      album[i].meter = meter.Finish(settings.replayGain, &result);
    }
    AddCarriedTags(settings, inputs[i].input, &result);
    report->Finished(i, result, row);
    // An interrupt during a file ends the loop after that file has been reported.
    if (result.interrupted) {
      interrupted = true;
      report->Error(InterruptedLine(result));
    }
  }
  return FinishBatch(settings, album, report, interrupted);
}

int RunParallel(int workers, const std::vector<BatchInput>& inputs, const BatchSettings& settings,
                BatchReport* report) {
  std::vector<std::unique_ptr<WorkerProcess>> processes;
  for (int i = 0; i < workers; ++i) {
    std::string error;
    // Each worker is this program started with --worker, then sent the settings before any job.
    std::unique_ptr<WorkerProcess> process = WorkerProcess::Start({"--worker"}, &error);
    if (!process) {
      // A start failure is an error only when no worker started at all.
      if (processes.empty()) {
        report->Error(error);
        return kExitFailed;
      }
      break;  // fewer workers than asked still do the work
    }
    process->Send(SetupMessage(settings));
    processes.push_back(std::move(process));
  }
  Shared shared(inputs.size());
  std::vector<std::thread> threads;
  for (const auto& process : processes) {
    // Inputs are passed by reference; they outlive the threads, which are joined below.
    threads.emplace_back(ServeWorker, process.get(), std::cref(inputs), settings.replayGain,
                         &shared);
  }

  std::vector<AlbumFile> album(inputs.size());
  bool interrupted = false;
  bool toldInterrupt = false;
  bool killed = false;
  std::chrono::steady_clock::time_point stopAt{};
  std::deque<Event> events;
  for (;;) {
    const bool finished = shared.Wait(&events, threads.size());
    for (Event& event : events) {
      if (event.kind == Event::Kind::kProgress) {
        report->Progress(event.index, event.frames, event.rate);
        continue;
      }
      // The index comes from a worker's message, so it is bounds-checked before use as a
      // subscript.
      if (event.index < album.size()) {
        album[event.index] = {event.result.ok, inputs[event.index].input,
                              event.result.outputPath, std::move(event.meter)};
      }
      if (event.index < inputs.size()) AddCarriedTags(settings, inputs[event.index].input, &event.result);
      report->Finished(event.index, event.result, event.row);
      if (event.result.interrupted) {
        report->Error(InterruptedLine(event.result));
        toldInterrupt = true;
      }
    }
    if (finished) break;
    // Acted on once: Stop holds back new files, and each worker is told of the interrupt.
    if (Interrupted() && !interrupted) {
      interrupted = true;
      shared.Stop();
      // A Ctrl-C on the terminal reached them too; a signal sent to this
      // process alone did not.
      for (const auto& process : processes) process->Interrupt();
      stopAt = std::chrono::steady_clock::now() + kStopGrace;
    }
    // Runs only after the grace period has passed since the interrupt, and at most once.
    if (interrupted && !killed && std::chrono::steady_clock::now() > stopAt) {
      killed = true;
      for (const auto& process : processes) process->Kill();
    }
  }
  // Threads are joined before the processes are destroyed, because each thread holds a raw pointer
  // to its process.
  for (std::thread& thread : threads) thread.join();
  processes.clear();  // waits for each to end

  // Workers between files, or finishing theirs as the interrupt came, have
  // nothing to remove; the exit status still tells of it.
  if (interrupted && !toldInterrupt) report->Error("interrupted");
  if (!interrupted) {
    // Files that no worker could take: every one of them ended.
    const std::string why = shared.lastWorkerError();
    // Indexes still queued after an uninterrupted run mean every worker ended early. Each gets a
    // failure naming the last worker error, or "not encoded" when none was given, with row 0.
    for (const size_t index : shared.Untaken()) {
      report->Finished(index, Failed(inputs[index].input, why.empty() ? "not encoded" : why), 0);
    }
  }
  return FinishBatch(settings, album, report, interrupted);
}

int RunWorker() {
  CatchInterrupts();
  LineReader lines(ReceiveFromParent);
  std::string line;
  BatchSettings settings;
  // Missing settings during an interrupt give kExitInterrupted without a fatal line.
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
  // "ready" is sent only after the settings, plug-in and store are all in place; the parent sends
  // no job before it sees this line.
  SendToParent(EncodeMessage({"ready"}));
  const TrackInfo track = MakeTrackInfo(settings);
  // The loop ends when the parent closes this process's input.
  while (lines.Next(&line)) {
    size_t index = 0;
    BatchInput item;
    if (!ParseJob(DecodeMessage(line), &index, &item.input, &item.outputBase)) {
      return Fatal("a worker got a job it cannot read");
    }
    const int32_t row = settings.runQuality ? *settings.runQuality : StoredQualityRow();
    EncodeJob job = MakeJob(item, settings, &track);
    // A new Throttle for each job, so the first progress report of each file always goes out.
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
    // A done line goes out for every job, failed or not, before an interrupt ends the worker.
    SendToParent(DoneMessage(index, result, row));
    if (result.interrupted) return kExitInterrupted;
  }
  return Interrupted() ? kExitInterrupted : kExitOk;
}

}  // namespace orvane::encode
