/*
 * Starts workers on POSIX as copies of this program, found through /proc/self/exe and started with
 * posix_spawn, with two close-on-exec pipes duplicated onto the child's standard input and output.
 * PosixWorker owns the pid and the parent's ends of both pipes. Send and Receive retry reads and
 * writes cut short by a signal. Its destructor closes both pipes and then reaps the child. On the
 * worker's side, the read from standard input is not retried, so an interrupt ends a worker's wait
 * for work.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "apps/encode/process/process.h"

extern char** environ;

namespace orvane::encode {
namespace {

// Owns one descriptor, -1 for none, and closes it on destruction or Reset unless Release handed it
// away.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over: this object no longer closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // The old descriptor is closed before the new one is taken, so replacing a descriptor never
  // leaks the one held.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Loops because write may take fewer bytes than asked. EINTR is retried; any other failure, or a
// write of 0, gives false. With SIGPIPE ignored, a worker that has gone shows up here as a failed
// write.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A pipe whose ends are closed on exec, so that no worker holds another's.
bool MakePipe(Fd* read, Fd* write) {
  int fds[2];
  // Setting O_CLOEXEC at creation keeps these ends out of workers spawned meanwhile. The adddup2
  // copies onto 0 and 1 carry no close-on-exec flag, so the child keeps them.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read->Reset(fds[0]);
  write->Reset(fds[1]);
  return true;
}

// What the child does with descriptors before it runs, freed on every way out.
class SpawnActions {
 public:
  // ok_ records whether init succeeded, so that destroy runs only on initialised actions.
  SpawnActions() : ok_(posix_spawn_file_actions_init(&actions_) == 0) {}
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_;
};

class PosixWorker final : public WorkerProcess {
 public:
  PosixWorker(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
  // Closing input ends the worker's input so that it finishes, and closing output keeps a worker
  // blocked writing from hanging. Only then does Wait reap it.
  ~PosixWorker() override {
    input_.Reset();
    output_.Reset();
    Wait();
  }

  bool Send(const std::string& bytes) override { return WriteAll(input_.get(), bytes); }

  // Unlike ReceiveFromParent, EINTR is retried here. The result is read's count, 0 at end of file,
  // or -1.
  long Receive(char* buffer, size_t size) override {
    for (;;) {
      const ssize_t n = ::read(output_.get(), buffer, size);
      if (n < 0 && errno == EINTR) continue;
      return static_cast<long>(n);
    }
  }

  void CloseInput() override { input_.Reset(); }
  void Interrupt() override { ::kill(pid_, SIGINT); }
  void Kill() override { ::kill(pid_, SIGKILL); }

  // The status is cached because a child can be reaped only once: a second Wait, such as the
  // destructor's, returns the stored value.
  int Wait() override {
    if (waited_) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    // A child ended by a signal maps to 128 plus its number, so SIGINT (2) gives 130, which is
    // kExitInterrupted, and SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_;
  Fd input_;
  Fd output_;
  bool waited_ = false;
  int status_ = 0;
};

}  // namespace

std::unique_ptr<WorkerProcess> WorkerProcess::Start(const std::vector<std::string>& args,
                                                    std::string* problem) {
  // A worker that ends early must not end the parent through a write to it.
  ::signal(SIGPIPE, SIG_IGN);
  char self[PATH_MAX];
  // readlink adds no terminator, so one byte is kept free for the one set at 576.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    *problem = "cannot find this program to start a worker";
    return nullptr;
  }
  self[length] = '\0';
  Fd toChildRead, toChildWrite, fromChildRead, fromChildWrite;
  if (!MakePipe(&toChildRead, &toChildWrite) || !MakePipe(&fromChildRead, &fromChildWrite)) {
    *problem = std::string("cannot make a pipe for a worker: ") + std::strerror(errno);
    return nullptr;
  }
  // argv[0] is the resolved path. The pointers into self and args stay valid through posix_spawn,
  // which does not modify them despite the const_cast.
  std::vector<char*> argv;
  argv.push_back(self);
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  SpawnActions actions;
  if (!actions.ok() ||
      posix_spawn_file_actions_adddup2(actions.get(), toChildRead.get(), STDIN_FILENO) != 0 ||
      posix_spawn_file_actions_adddup2(actions.get(), fromChildWrite.get(), STDOUT_FILENO) != 0) {
    *problem = "cannot prepare a worker's pipes";
    return nullptr;
  }
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno, hence strerror(rc).
  const int rc = ::posix_spawn(&pid, self, actions.get(), nullptr, argv.data(), environ);
  if (rc != 0) {
    *problem = std::string("cannot start a worker: ") + std::strerror(rc);
    return nullptr;
  }
  // The child's ends close here; the parent's go to the worker object, once
  // it exists.
  auto worker = std::make_unique<PosixWorker>(pid, toChildWrite.get(), fromChildRead.get());
  toChildWrite.Release();
  fromChildRead.Release();
  return worker;
}

long ReceiveFromParent(char* buffer, size_t size) {
  // An interrupt ends the wait (EINTR): the caller looks at the flag.
  const ssize_t n = ::read(STDIN_FILENO, buffer, size);
  return static_cast<long>(n);
}

bool SendToParent(const std::string& bytes) { return WriteAll(STDOUT_FILENO, bytes); }

uint32_t ThisProcessId() { return static_cast<uint32_t>(::getpid()); }

bool ProcessIsRunning(uint32_t pid) {
  // pid 0 would make kill signal the process group, and values above INT_MAX would become negative
  // pids naming groups, so both are refused.
  if (pid == 0 || pid > static_cast<uint32_t>(INT_MAX)) return false;
  // Signal 0 only checks existence; EPERM means the process exists under another user and counts
  // as running.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace orvane::encode
