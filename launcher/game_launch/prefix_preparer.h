#pragma once
// Creating the Wine prefix of a newly added Windows game in the background,
// so that its first start costs what a later one costs: `wineboot --init`
// with the game's own Wine (at nice 19), then `wineserver -w`, which returns
// once Wine has written the prefix's registry to disk. One prefix at a time,
// in the order asked; each run's output goes to the game's log
// (game_log.h). A preparation that runs longer than its limit is ended and
// counts as failed.
//
// A start of the game while its prefix is still being prepared waits for it
// (WhenDone) instead of letting Wine create the same prefix a second time.
//
//   auto preparer = std::make_shared<game_launch::PrefixPreparer>();
//   preparer->SetOnEnd([](const std::string& id, bool ready, const std::string& log) { ... });
//   preparer->Prepare({"12", "/usr/bin/wine", "/home/u/.local/share/Tavoro/Velto/prefixes/Star", {}});
//   if (!preparer->WhenDone(prefix, [=] { sessions->Run(id, path, launch); }))
//     sessions->Run(id, path, launch);
#include <sys/types.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game_launch {

class GameLog;

struct PrefixJob {
  std::string id;                        // the game's, for its log and the page
  std::string wine;                      // full path of the Wine program
  std::string prefix;                    // WINEPREFIX
  std::vector<std::string> environment;  // the game's own "KEY=VALUE" entries
};

class PrefixPreparer {
 public:
  // `id`, whether the prefix is ready now, and the file of the run's output
  // ("" when it could not be written).
  using Ended = std::function<void(const std::string& id, bool ready, const std::string& logPath)>;

  // `logFolder` "" = GameLogFolder().
  explicit PrefixPreparer(std::string logFolder = {}, unsigned limitSeconds = 300);
  // A preparation still running goes on alone; nobody is told of its end.
  ~PrefixPreparer();
  PrefixPreparer(const PrefixPreparer&) = delete;
  PrefixPreparer& operator=(const PrefixPreparer&) = delete;

  void SetOnEnd(Ended ended) { ended_ = std::move(ended); }

  // Queues the preparation; false (nothing queued) when the prefix is ready
  // already or being prepared.
  bool Prepare(PrefixJob job);

  // Whether `prefix` is queued or being prepared.
  bool Busy(const std::string& prefix) const;
  // The ids of the games whose prefixes are queued or being prepared.
  std::vector<std::string> PreparingIds() const;

  // While `prefix` is queued or being prepared: `then` runs on the main loop
  // once its preparation has ended (ready or not), and a queued one moves to
  // the front; true. False when it is not (the caller goes on at once).
  bool WhenDone(const std::string& prefix, std::function<void()> then);

 private:
  struct Job {
    PrefixJob job;
    std::vector<std::function<void()>> waiters;
  };
  void Next();
  bool Spawn(const std::vector<std::string>& argv, void (PrefixPreparer::*then)(int));
  void Booted(int status);
  void ServerEnded(int status);
  void Finish(bool ok, const std::string& reason);
  static int OnLimit(void* self);

  std::string logFolder_;
  unsigned limitSeconds_;
  Ended ended_;
  std::deque<Job> jobs_;  // the front one runs while `running_`
  bool running_ = false;
  pid_t child_ = 0;
  unsigned serial_ = 0;  // of the running preparation
  unsigned limit_ = 0;
  std::shared_ptr<GameLog> log_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game_launch
