/*
 * Plays a batch of call files in one DOSBox process and collects what VGWHOST wrote. run_in_dosbox
 * fills a temporary directory with the programs, images and call files, and writes a configuration
 * whose autoexec section has a VGWHOST command for each job. run_dosbox starts the process and
 * watches the clock, then parse_outcome sorts each job's output text. The stages find each other's
 * files through job_name and the job's index. Results are read into memory before RunDirectory
 * removes the directory.
 */
#include "host/dosbox/dosbox_runner.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace host {

namespace {

namespace fs = std::filesystem;

// VGWHOST's reports and the script's result lines share one output file; this prefix, blank
// included, tells them apart.
constexpr const char* kReportPrefix = "vgwhost: ";
constexpr size_t kPlaneBytes = 0x20000;  // both banks of a plane
// The default deadline is this plus kSecondsPerJob for each job: three jobs get 120 s.
constexpr double kStartSeconds = 60;
constexpr double kSecondsPerJob = 20;

// One value for the process, without a lock. It is set when DOSBox ends or is killed; a failed
// start leaves the earlier time.
double g_last_seconds = 0;

std::vector<uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DosboxError(path.string() + ": cannot open");
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// A file that cannot be opened gives an empty string rather than an exception, so quoting a
// missing log does not hide the error being reported.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so that a failure while flushing is seen as well.
  out.close();
  if (!out) throw DosboxError(path.string() + ": cannot write");
}

// DOSBox's MOUNT takes the directory in double quotes: a name with a quote,
// or anything but these plain characters, is not passed to it.
bool plain_path(const std::string& path) {
  for (char c : path) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' ||
          c == '-'))
      return false;
  }
  return !path.empty();
}

// Owns the run's directory: made in the constructor and removed with its contents in the
// destructor, also when an exception unwinds, unless keep_ is set.
class RunDirectory {
 public:
  explicit RunDirectory(bool keep) : keep_(keep) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so it needs a
    // writable, terminated buffer rather than the string's constant text.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vgw1024-dosbox-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
      throw DosboxError(std::string("cannot create a directory for the run: ") +
                        std::strerror(errno));
    path_ = fs::path(buf.data());
  }
  ~RunDirectory() {
    if (!keep_) {
      // The form of remove_all that takes an error code does not throw on a file system error,
      // which matters in a destructor that may run during unwinding.
      std::error_code ignored;
      fs::remove_all(path_, ignored);
    }
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool keep_;
};

// Job 0 gives IMG0.EXE, CALLS0.BIN and so on. DOS allows eight characters before the dot, so the
// longest stem, PLANES, has room for two digits: indexes up to 99.
std::string job_name(const char* stem, size_t i, const char* extension) {
  return stem + std::to_string(i) + extension;
}

// The machine: an S3 card (VESA modes), a 386 that refuses later
// instructions, the normal core, which interprets every instruction, a fixed
// million instructions a millisecond (DOSBox then runs flat out; "max" keeps
// probing and takes twice as long), no sound devices, and no EMS, XMS or
// UMBs, so that conventional memory is all DOS has. DOSBox must not wait
// for a key after an error of its own: nobody is there to press one.
std::string configuration(const fs::path& dir, const std::vector<DosboxJob>& jobs) {
  std::ostringstream c;
  c << "[sdl]\nfullscreen=false\noutput=surface\nusescancodes=false\nwaitonerror=false\n"
    << "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" << (dir / "capture").string() << "\n"
    << "[render]\nframeskip=0\naspect=false\nscaler=none\n"
    << "[cpu]\ncore=normal\ncputype=386\ncycles=fixed 1000000\n"
    << "[mixer]\nnosound=true\n"
    << "[midi]\nmpu401=none\nmididevice=none\n"
    << "[sblaster]\nsbtype=none\noplmode=none\n"
    << "[gus]\ngus=false\n"
    << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
    << "[joystick]\njoysticktype=none\n"
    << "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
    << "[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
    << "[ipx]\nipx=false\n"
    << "[autoexec]\n"
    << "mount c \"" << dir.string() << "\"\n"
    << "c:\n";
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The recorder finds the driver and names its log through the environment.
    if (jobs[i].record) {
      // SET lasts for the commands after it, so a recorded job sets its own names just before its
      // run.
      c << "SET VGWREC_DRIVER=" << job_name("DRV", i, ".EXE") << "\n"
        << "SET VGWREC_LOG=" << job_name("REC", i, ".LOG") << "\n"
        << "SET VGWREC_FLUSH=CALL\n";
    }
    // This line is the same with or without the recorder, since run_in_dosbox puts the recorder
    // under the IMG name when one is wanted.
    c << "VGWHOST.EXE " << job_name("IMG", i, ".EXE") << " " << job_name("CALLS", i, ".BIN")
      << " /out " << job_name("OUT", i, ".TXT") << " /commit /clear";
    if (jobs[i].planes) c << " /planes " << job_name("PLANES", i, ".BIN");
    if (jobs[i].free_paragraphs) c << " /free " << *jobs[i].free_paragraphs;
    c << "\n";
  }
  // Without it DOSBox would stay at its prompt after the last job until the deadline killed it.
  c << "exit\n";
  return c.str();
}

// Starts DOSBox and waits for it, killing it at the deadline.
void run_dosbox(const std::string& program, const fs::path& dir, double timeout_seconds) {
  const std::string conf = (dir / "dosbox.conf").string();
  const std::string log = (dir / "dosbox.log").string();
  std::vector<std::string> env_strings;
  // Inherited copies of these three are dropped before new ones are added; with two entries of one
  // name, which one a program sees would be uncertain.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
        entry.rfind("SDL_AUDIODRIVER=", 0) == 0)
      continue;
    env_strings.push_back(entry);
  }
  // DOSBox writes its own settings below HOME: give it the run's directory.
  env_strings.push_back("HOME=" + dir.string());
  // SDL's dummy drivers let DOSBox run without a display or a sound device.
  env_strings.push_back("SDL_VIDEODRIVER=dummy");
  env_strings.push_back("SDL_AUDIODRIVER=dummy");
  std::vector<char*> envp;
  // The pointers lead into the strings of env_strings, so they are taken after its last push_back,
  // which could move them. The null pointer ends the list.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  // argv wants writable characters; these locals supply them and live until the spawn is done.
  std::string arg0 = program, arg1 = "-conf", arg2 = conf;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order added: descriptor 1 must be open on the log before it is copied
  // to 2, so that both streams land in one file.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  // posix_spawn does not search PATH, so `program` has to be the path find_dosbox returned. It
  // returns the error number itself, hence strerror(spawned) and not errno.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw DosboxError("cannot start " + program + ": " + std::strerror(spawned));

  const auto deadline = start + std::chrono::duration<double>(timeout_seconds);
  int status = 0;
  for (;;) {
    // With WNOHANG, 0 means still running; the loop then checks the deadline and sleeps 5 ms. An
    // interrupted wait is tried again.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR)
      throw DosboxError(std::string("waiting for dosbox: ") + std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      // The second waitpid blocks until the killed process is gone, so it leaves no zombie and no
      // longer writes to the directory when that is removed.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      g_last_seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::ostringstream m;
      m << "dosbox did not finish within " << timeout_seconds << " s and was stopped";
      throw DosboxError(m.str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  g_last_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Death by a signal counts as abnormal too. The number printed is waitpid's raw status: on Linux
  // an exit code of 1 shows as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string tail = read_text(log);
    // Keeps the last 2000 bytes, where the cause of the end is likeliest to be.
    if (tail.size() > 2000) tail = tail.substr(tail.size() - 2000);
    throw DosboxError("dosbox ended abnormally (status " + std::to_string(status) +
                      "); its log:\n" + tail);
  }
}

// Also used on the partial output of a run that was stopped, so it must accept text that breaks
// off anywhere; `finished` is then not set.
DosboxOutcome parse_outcome(const std::string& text) {
  DosboxOutcome o;
  o.output = text;
  std::istringstream lines(text);
  std::string line;
  const std::string prefix = kReportPrefix;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // rfind with position 0 is a test for how the line begins. Lines without the prefix are the
    // script's results and keep their order.
    if (line.rfind(prefix, 0) != 0) {
      o.results.push_back(line);
      continue;
    }
    const std::string r = line.substr(prefix.size());
    o.reports.push_back(r);
    // "fault: " and "error: " are seven characters long, so substr(7) leaves the text after them.
    // If a report comes twice, the later one stays.
    if (r.rfind("fault: ", 0) == 0) o.fault = r.substr(7);
    if (r.rfind("error: ", 0) == 0) o.error = r.substr(7);
    // A refusal is treated as an error but keeps its first word, as the rest would not make sense
    // without it.
    if (r.rfind("refused ", 0) == 0) o.error = r;
    if (r.rfind("memory chain intact", 0) == 0) o.chain_intact = true;
    if (r.rfind("free memory restored", 0) == 0) o.free_memory_restored = true;
    if (r.rfind("free memory not restored", 0) == 0) o.free_memory_restored = false;
    if (r.rfind("end: ", 0) == 0) o.finished = true;
  }
  return o;
}

}  // namespace

// Gives the first report that begins with the prefix, or an empty string when there is none.
std::string DosboxOutcome::report(const std::string& prefix) const {
  for (const std::string& r : reports)
    if (r.rfind(prefix, 0) == 0) return r;
  return "";
}

std::string find_dosbox(const std::string& program) {
  std::string name = program;
  // A non-empty VGW_DOSBOX wins even over the name the caller passed.
  if (const char* env = std::getenv("VGW_DOSBOX"); env && *env) name = env;
  // run_script_in_dosbox recognises this error by its opening words.
  const std::string missing = "dosbox is not installed (looked for '" + name +
                              "'): the dosbox backend and its tests need Debian's dosbox package "
                              "(apt-get install dosbox, or bash scripts/setup.sh)";
  auto runnable = [](const std::string& p) {
    // For a directory, X_OK means it may be searched, so directories have to be ruled out
    // separately.
    return access(p.c_str(), X_OK) == 0 && !fs::is_directory(p);
  };
  // A name with a slash is a path and is not looked for in PATH, as in a shell.
  if (name.find('/') != std::string::npos) {
    if (!runnable(name)) throw DosboxError(missing);
    return name;
  }
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (runnable(candidate)) return candidate;
  }
  throw DosboxError(missing);
}

std::vector<DosboxOutcome> run_in_dosbox(const std::vector<DosboxJob>& jobs,
                                         const DosboxOptions& options) {
  // Comes before the directory is made, so a missing dosbox fails without touching the disk.
  const std::string program = find_dosbox(options.dosbox);
  const std::string image_path = options.image_path.empty() ? VGW_IMAGE_PATH : options.image_path;
  const std::string host_path = options.host_path.empty() ? VGW_DOSHOST_PATH : options.host_path;
  const char* keep = std::getenv("VGW_DOSBOX_KEEP");
  // Lives until the function returns or throws, so the files are there for the reads below and for
  // the error messages.
  RunDirectory dir(options.keep_directory || (keep && *keep));
  if (keep && *keep)
    std::fprintf(stderr, "vgw1024: the dosbox run's directory stays: %s\n", dir.path().c_str());
  if (!plain_path(dir.path().string())) {
    throw DosboxError("the run's directory " + dir.path().string() +
                      " holds characters DOSBox's MOUNT would misread: set TMPDIR to a plain path");
  }
  write_bytes(dir.path() / "VGWHOST.EXE", read_bytes(host_path));
  // Read even when the jobs carry images of their own, so the file has to exist in any case.
  const std::vector<uint8_t> default_image = read_bytes(image_path);
  const std::string recorder_path =
      options.recorder_path.empty() ? VGW_RECORDER_PATH : options.recorder_path;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const std::vector<uint8_t>& image = jobs[i].image.empty() ? default_image : jobs[i].image;
    // The recorder takes the driver's place on VGWHOST's command line, and the real driver goes
    // beside it as DRV, which VGWREC_DRIVER names.
    if (jobs[i].record) {
      write_bytes(dir.path() / job_name("IMG", i, ".EXE"), read_bytes(recorder_path));
      write_bytes(dir.path() / job_name("DRV", i, ".EXE"), image);
    } else {
      write_bytes(dir.path() / job_name("IMG", i, ".EXE"), image);
    }
    write_bytes(dir.path() / job_name("CALLS", i, ".BIN"), jobs[i].call_file);
  }
  {
    // The inner block closes the file, so its text is on disk before DOSBox reads it.
    std::ofstream conf(dir.path() / "dosbox.conf");
    conf << configuration(dir.path(), jobs);
    if (!conf) throw DosboxError("cannot write the DOSBox configuration");
  }
  const double timeout = options.timeout_seconds > 0
                             ? options.timeout_seconds
                             : kStartSeconds + kSecondsPerJob * static_cast<double>(jobs.size());
  try {
    run_dosbox(program, dir.path(), timeout);
  } catch (const DosboxError& e) {
    // Name the job that was playing: the first without its closing line.
    std::string which;
    for (size_t i = 0; i < jobs.size(); ++i) {
      const fs::path out = dir.path() / job_name("OUT", i, ".TXT");
      // Jobs run in order, so the first unfinished one was playing. A job with no output file yet
      // is parsed as empty text and counts as unfinished.
      const DosboxOutcome o = parse_outcome(fs::exists(out) ? read_text(out) : "");
      if (!o.finished) {
        which = "; call file " + std::to_string(i + 1) + " of " + std::to_string(jobs.size());
        if (!o.results.empty()) which += ", after its output line '" + o.results.back() + "'";
        break;
      }
    }
    // If all jobs had finished, `which` is empty and the message goes on unchanged.
    throw DosboxError(e.what() + which);
  }

  std::vector<DosboxOutcome> outcomes;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const fs::path out = dir.path() / job_name("OUT", i, ".TXT");
    // A missing file is an error here, while a file that lacks its closing line is passed on with
    // `finished` unset for the caller to judge.
    if (!fs::exists(out)) {
      throw DosboxError("VGWHOST wrote no output for call file " + std::to_string(i + 1) +
                        "; DOSBox's log:\n" + read_text(dir.path() / "dosbox.log"));
    }
    DosboxOutcome o = parse_outcome(read_text(out));
    const fs::path planes = dir.path() / job_name("PLANES", i, ".BIN");
    // A missing dump leaves `planes` empty rather than throwing; write_pictures reports that case.
    // A dump that exists must be exactly 4 * 131072 = 524288 bytes.
    if (jobs[i].planes && fs::exists(planes)) {
      o.planes = read_bytes(planes);
      if (o.planes.size() != 4 * kPlaneBytes) {
        throw DosboxError("VGWHOST wrote " + std::to_string(o.planes.size()) +
                          " bytes of planes, not 4 x 128 KB");
      }
    }
    const fs::path recording = dir.path() / job_name("REC", i, ".LOG");
    // As with the planes, no file means an empty recording, which run_script_in_dosbox turns into
    // its own message.
    if (jobs[i].record && fs::exists(recording)) o.recording = read_bytes(recording);
    outcomes.push_back(std::move(o));
  }
  return outcomes;
}

// Tells of the latest run, so read it before starting another; it is 0 until one has ended.
double last_dosbox_seconds() {
  return g_last_seconds;
}

}  // namespace host
