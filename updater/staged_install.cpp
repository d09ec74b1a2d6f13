// Installs a release in two phases: InstallRelease unpacks and checks everything in a staging
// folder, then MoveIntoPlace renames file by file while it keeps a journal and hard-linked
// backups. The journal on disk is the state shared between runs: Recover reads it to decide
// whether to keep or undo an install, and RollBack walks it backwards. After a successful install
// the journal and backup stay until CommitRelease, RollBackRelease or a later recovery removes
// them. Each public function takes the folder lock first, and the helpers below rely on it being
// held.
#define G_LOG_DOMAIN "Velto-Update"
#include "updater/staged_install.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/test_hooks.h"
#include "platform/atomic_file.h"
#include "webhost/services/unzip_file.h"
#include "webhost/services/zip_destination.h"
#include "webhost/services/zip_file_mode.h"
#include "webhost/services/zip_reader.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

constexpr char kJournalHeader[] = "velto-update-journal 1\n";
// Without the line feed, because ReadJournal compares lines after cutting it off; MoveIntoPlace
// adds it when writing.
constexpr char kJournalDone[] = "moved";

// The display tests end the process here, as a power loss would.
void KillPoint(const std::string& step) {
  // SIGKILL cannot be caught, so no destructor or clean-up runs and the next start sees the folder
  // exactly as it was at this step.
  if (step == common::test_hooks::UpdateKillStep()) ::raise(SIGKILL);
}

// Sole owner of a descriptor, with -1 for none. A failed open can be wrapped directly and tested
// with Ok().
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  // Swapping hands the old descriptor to `o`, whose destructor closes it. OpenLevels relies on
  // this to close each parent folder as it steps down.
  Fd& operator=(Fd&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  int Get() const { return fd_; }
  bool Ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The program folder locked against a second updater installing or
// recovering at the same time.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // The lock sits on the folder's own descriptor and ends when `fd_` closes, also when the
    // process is killed. flock belongs to the open description, so a second FolderLock in the same
    // process fails too: code that holds one must call Recover or RollBack, not the public
    // functions.
    locked_ = fd_.Ok() && ::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0;
  }
  bool Locked() const { return locked_; }
  bool Opened() const { return fd_.Ok(); }

 private:
  Fd fd_;
  bool locked_ = false;
};

// Staged names and journal names go through this same split, so a roll-back reaches the same place
// as the move did.
std::vector<std::string> SplitPath(std::string_view rel) {
  std::vector<std::string> parts;
  for (std::string_view part : services::NormalizeZipPath(rel)) parts.emplace_back(part);
  return parts;
}

// The folder `parts` below `baseFd`, opened without following a symbolic
// link at any level, created where missing when `create`.
Fd OpenLevels(int baseFd, const std::vector<std::string>& parts, size_t count, bool create) {
  // Works on a duplicate, so the caller keeps `baseFd`; with a count of 0 the duplicate itself is
  // the result.
  Fd fd(::dup(baseFd));
  for (size_t i = 0; i < count && fd.Ok(); ++i) {
    const char* name = parts[i].c_str();
    // Opening level by level with O_NOFOLLOW makes a link at any level fail, where a single open
    // of the joined path would follow links in its middle. On failure the loop ends with an empty
    // Fd, and TargetsAreFree then reads errno, so nothing that changes it may be added after this.
    int next = ::openat(fd.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create && ::mkdirat(fd.Get(), name, 0755) == 0)
      next = ::openat(fd.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    fd = Fd(next);
  }
  return fd;
}

Fd OpenFolder(const std::string& path) {
  return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) g_warning("cannot remove %s: %s", path.c_str(), error.message().c_str());
}

// One line of the journal: `hadOld` tells whether a file stood at `rel` before the move, and so
// whether undoing means restoring or deleting.
struct JournalEntry {
  bool hadOld = false;
  std::string rel;
};

struct Journal {
  bool exists = false;
  bool done = false;
  std::vector<JournalEntry> entries;
};

Journal ReadJournal(const std::string& programFolder) {
  Journal journal;
  std::string text;
  if (!platform::ReadWholeFile(programFolder + kJournalFile, text)) return journal;
  journal.exists = true;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Each line is synced before its rename, so a line without its end belongs to a move that had
    // not begun.
    if (end == std::string::npos) break;  // a line cut short was never acted on
    const std::string_view line(text.data() + start, end - start);
    // For "file\t1\tbin/app" the digit is at index 5 and the path starts at 7, giving hadOld true
    // and "bin/app". The header line matches neither form and is passed over.
    if (line == kJournalDone) journal.done = true;
    else if (line.starts_with("file\t0\t") || line.starts_with("file\t1\t"))
      journal.entries.push_back({line[5] == '1', std::string(line.substr(7))});
    start = end + 1;
  }
  return journal;
}

void Finish(const std::string& programFolder) {
  // The journal is removed last, so a clean-up cut short still leaves the record that says how the
  // install ended.
  RemoveTree(programFolder + kStagingFolder);
  RemoveTree(programFolder + kBackupFolder);
  ::unlink((programFolder + kJournalFile).c_str());
}

// Puts the journal's files back, last first; true when there was a journal.
bool RollBack(const std::string& programFolder) {
  // `done` is not looked at here, which lets RollBackRelease undo a finished install as long as
  // its journal exists.
  const Journal journal = ReadJournal(programFolder);
  if (journal.exists) {
    Fd folder = OpenFolder(programFolder);
    Fd backup = OpenFolder(programFolder + kBackupFolder);
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend() && folder.Ok(); ++it) {
      const std::vector<std::string> parts = SplitPath(it->rel);
      if (parts.empty()) continue;
      // Folders are not created: if the parent is missing, the file was never moved there and
      // there is nothing to undo.
      Fd target = OpenLevels(folder.Get(), parts, parts.size() - 1, false);
      if (!target.Ok()) continue;
      const char* name = parts.back().c_str();
      // The line may have been written without the rename following; the unlink then finds no
      // file, which does no harm.
      if (!it->hadOld) {
        ::unlinkat(target.Get(), name, 0);
        continue;
      }
      // If the run stopped between the journal line and the rename, target and backup are still
      // links to the same file. renameat then succeeds without doing anything, and Finish removes
      // the spare link.
      Fd saved = backup.Ok() ? OpenLevels(backup.Get(), parts, parts.size() - 1, false) : Fd();
      if (!saved.Ok() || ::renameat(saved.Get(), name, target.Get(), name) != 0)
        g_warning("cannot restore %s: %s", it->rel.c_str(), std::strerror(errno));
    }
  }
  Finish(programFolder);
  return journal.exists;
}

Recovered Recover(const std::string& programFolder) {
  const Journal journal = ReadJournal(programFolder);
  // A journal without "moved" means that some files may be new and others old, so the whole
  // install is undone.
  if (journal.exists && !journal.done) {
    g_warning("an update in %s was interrupted: the previous files are restored", programFolder.c_str());
    RollBack(programFolder);
    return Recovered::RolledBack;
  }
  if (journal.exists)
    g_message("an update in %s had put every file in place: the new release is kept", programFolder.c_str());
  struct stat st {};
  // Worked out before Finish removes the evidence. A staging folder without a journal gives
  // Debris, a journal ending in "moved" gives Completed, and none of the three gives Nothing.
  const bool debris = journal.exists || ::lstat((programFolder + kStagingFolder).c_str(), &st) == 0 ||
                      ::lstat((programFolder + kBackupFolder).c_str(), &st) == 0;
  if (debris && !journal.exists)
    g_message("an update in %s stopped before it changed any file: its leftovers are removed",
              programFolder.c_str());
  Finish(programFolder);
  return journal.exists ? Recovered::Completed : debris ? Recovered::Debris : Recovered::Nothing;
}

// Names the installer uses itself at the top of the program folder; a release file there would
// collide with the journal or the backups.
bool IsReserved(const std::string& firstPart) {
  return firstPart == kStagingFolder || firstPart == kBackupFolder || firstPart == kJournalFile;
}

// The files below the staging folder, relative to it.
std::vector<std::string> StagedFiles(const std::string& staging) {
  std::vector<std::string> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(staging, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // is_regular_file follows links, so links are excluded first. Folders are not listed either:
    // MoveIntoPlace creates those its files need, and an empty folder in the archive is not
    // carried over.
    if (!it->is_symlink() && it->is_regular_file())
      files.push_back(fs::relative(it->path(), staging).string());
  }
  return files;
}

// Entries without a Unix mode take the mode of the file they replace, as an
// extraction in place would give them.
void KeepReplacedModes(const std::vector<services::ZipItem>& items, const std::string& stagedDest,
                       const std::string& realDest) {
  const mode_t umask = services::ProcessUmask();
  for (const services::ZipItem& item : items) {
    // Entries that bring their own Unix mode keep what the unpacking gave them.
    if (item.unixModeKnown || (item.attributes & services::AttrDirectory)) continue;
    std::string rel;
    for (const std::string& part : SplitPath(item.name)) rel += (rel.empty() ? "" : "/") + part;
    struct stat old {};
    // The mode is read from the file still in the program folder, so this has to run before the
    // move. New files, and targets that are not regular files, are left alone.
    if (rel.empty() || ::lstat((realDest + rel).c_str(), &old) != 0 || !S_ISREG(old.st_mode)) continue;
    ::chmod((stagedDest + rel).c_str(),
            services::ModeWithoutArchiveMode(old.st_mode, (item.unixMode & 0222) == 0, "", umask));
  }
}

// Every target can take its new file: no symbolic link or folder in the way,
// no read-only file (as an extraction in place would refuse it).
bool TargetsAreFree(int folderFd, const std::vector<std::string>& files) {
  for (const std::string& rel : files) {
    const std::vector<std::string> parts = SplitPath(rel);
    // Only the first part is compared, since the reserved names matter only directly in the
    // program folder.
    if (parts.empty() || IsReserved(parts.front())) return false;
    Fd parent = OpenLevels(folderFd, parts, parts.size() - 1, false);
    if (!parent.Ok()) {
      // A missing parent is no obstacle, but any other error, such as a link or a plain file where
      // a folder is needed, refuses the release.
      if (errno == ENOENT) continue;  // made when moving
      return false;
    }
    struct stat st {};
    if (::fstatat(parent.Get(), parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // No write bit at all counts as read-only: 0444 & 0222 is 0 and refuses, 0644 & 0222 is 0200
    // and passes.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
  }
  return true;
}

bool AppendJournal(int fd, const std::string& line) {
  // Returns only after the line has reached the disk, so that the rename it announces cannot get
  // there ahead of it.
  return platform::WriteAll(fd, line) && ::fdatasync(fd) == 0;
}

// Moves every staged file into place; a failure (rolled back) otherwise.
platform::Result<void> MoveIntoPlace(const std::string& programFolder,
                                     const std::vector<std::string>& files) {
  Fd folder = OpenFolder(programFolder);
  Fd staging = OpenFolder(programFolder + kStagingFolder);
  if (!folder.Ok() || !staging.Ok()) return platform::Failure::FromErrno("cannot open " + programFolder);
  ::mkdirat(folder.Get(), kBackupFolder, 0700);
  // Decides whether the backup folder is usable, whatever mkdirat answered: an existing folder is
  // accepted, a link of that name is not.
  Fd backup = OpenLevels(folder.Get(), {kBackupFolder}, 1, false);
  Fd journal(::openat(folder.Get(), kJournalFile, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644));
  if (!backup.Ok() || !journal.Ok() || !AppendJournal(journal.Get(), kJournalHeader)) {
    // The failure is built before RollBack, whose system calls would overwrite errno.
    const platform::Failure failure = platform::Failure::FromErrno("cannot start the install journal");
    RollBack(programFolder);
    return failure;
  }
  int moved = 0;
  for (const std::string& rel : files) {
    const std::vector<std::string> parts = SplitPath(rel);
    const char* name = parts.back().c_str();
    const size_t levels = parts.size() - 1;
    // Missing folders are created on the target side only; in staging they must already exist.
    Fd target = OpenLevels(folder.Get(), parts, levels, true);
    Fd from = OpenLevels(staging.Get(), parts, levels, false);
    struct stat st {};
    const bool hadOld = target.Ok() && ::fstatat(target.Get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    // The journal holds one file per line, so a name with a line feed would be read back as two
    // lines and could not be undone.
    bool ok = target.Ok() && from.Ok() && rel.find('\n') == std::string::npos;
    if (ok && hadOld) {
      Fd saved = OpenLevels(backup.Get(), parts, levels, true);
      // A hard link keeps the old file under its own name until the rename replaces it, so the
      // place is never empty, and no data is copied.
      ok = saved.Ok() && ::linkat(target.Get(), name, saved.Get(), name, 0) == 0;
    }
    // The order is link, journal line, rename. With the line written after the rename, a stop
    // between the two would leave a new file that no roll-back knows of.
    ok = ok && AppendJournal(journal.Get(), std::string("file\t") + (hadOld ? "1" : "0") + "\t" + rel + "\n");
    ok = ok && ::renameat(from.Get(), name, target.Get(), name) == 0;
    if (!ok) {
      const platform::Failure failure = platform::Failure::FromErrno("cannot move " + rel + " into place");
      RollBack(programFolder);
      return failure.Within("the update is rolled back");
    }
    KillPoint("move:" + std::to_string(++moved));
  }
  // From this line on, recovery keeps the new release instead of undoing it, so it may be written
  // only after the last rename.
  if (!AppendJournal(journal.Get(), std::string(kJournalDone) + "\n")) {
    const platform::Failure failure = platform::Failure::FromErrno("cannot finish the install journal");
    RollBack(programFolder);
    return failure;
  }
  KillPoint("moved");
  // Only staging goes now; the backup and journal are still needed should the caller choose
  // RollBackRelease.
  RemoveTree(programFolder + kStagingFolder);
  return {};
}

}  // namespace

platform::Result<std::vector<std::string>> InstallRelease(const std::string& zipPath,
                                                          const std::string& destination,
                                                          const std::string& programFolder) {
  FolderLock lock(programFolder);
  if (!lock.Locked()) return platform::Failure("another updater is installing into " + programFolder);
  // Clears what an earlier run left, under the lock already held. Old staged files would otherwise
  // be installed along with this release, and old backup links would make linkat fail.
  Recover(programFolder);

  std::error_code error;
  const fs::path folderPath = fs::weakly_canonical(fs::path(programFolder) / ".", error);
  const fs::path destPath = fs::weakly_canonical(fs::path(destination) / ".", error);
  // With "/opt/app/" as program folder, the destination "/opt/app/data" gives "data", and
  // "/opt/app/" itself gives ".".
  std::string rel = destPath.lexically_relative(folderPath).string();
  while (rel.size() > 1 && rel.back() == '/') rel.pop_back();
  if (error || rel.empty() || rel.starts_with(".."))
    return platform::Failure(destination + " is not inside " + programFolder, error.value());
  // "data" becomes "data/" and "." becomes empty. Unpacking into staging + rel mirrors the program
  // folder, so a staged file's path relative to staging is also its path below the program folder.
  rel = rel == "." ? "" : rel + "/";
  const std::string staging = programFolder + kStagingFolder + "/";

  KillPoint("staging");
  // The whole archive must unpack, every entry whole, before anything moves;
  // its entries' modes are taken as they are written (the archive is read
  // once).
  std::vector<services::ZipItem> items;
  if (auto unpacked = services::UnzipFile(zipPath, staging + rel,
                                          [&items](const services::ZipItem& item) { items.push_back(item); });
      !unpacked) {
    RemoveTree(staging);
    return unpacked.failure().Within("the release cannot be unpacked; nothing was changed");
  }
  KeepReplacedModes(items, staging + rel, programFolder + rel);
  std::vector<std::string> files = StagedFiles(staging);
  {
    Fd staged = OpenFolder(staging);
    // Flushes the unpacked contents before any rename; otherwise a power loss could leave a
    // renamed file whose data never reached the disk.
    if (staged.Ok()) ::syncfs(staged.Get());
  }
  KillPoint("staged");
  Fd folder = OpenFolder(programFolder);
  // Checked for all files before the first move, so that a foreseeable obstacle ends with the old
  // files untouched instead of a roll-back.
  if (!folder.Ok() || !TargetsAreFree(folder.Get(), files)) {
    RemoveTree(staging);
    return platform::Failure("the release cannot replace the files in " + programFolder +
                             "; nothing was changed");
  }
  VELTO_TRY(MoveIntoPlace(programFolder, files));
  std::vector<std::string> placed;
  for (const std::string& file : files) placed.push_back(programFolder + file);
  return placed;
}

void CommitRelease(const std::string& programFolder) {
  FolderLock lock(programFolder);
  // If the lock is taken, nothing is lost: the journal still ends in "moved", and the next
  // recovery does the same clean-up.
  if (lock.Locked()) Finish(programFolder);
}

bool RollBackRelease(const std::string& programFolder) {
  FolderLock lock(programFolder);
  // False means either that the lock was not obtained or that there was no journal to undo.
  return lock.Locked() && RollBack(programFolder);
}

bool RecoverInterruptedRelease(const std::string& programFolder) {
  FolderLock lock(programFolder);
  return lock.Locked() && Recover(programFolder) != Recovered::Nothing;
}

Recovered RecoverBeforeLaunch(const std::string& programFolder, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // The lock attempt does not block, so it is repeated about every 50 ms with a fresh
    // descriptor. A `wait` of zero still makes one attempt.
    FolderLock lock(programFolder);
    if (lock.Locked()) return Recover(programFolder);
    // A folder that cannot be opened ends the loop at once; only a lock held elsewhere is worth
    // waiting for.
    if (!lock.Opened() || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  g_warning("the install journal of %s cannot be checked: an updater holds it", programFolder.c_str());
  return Recovered::Nothing;
}

}  // namespace updater
