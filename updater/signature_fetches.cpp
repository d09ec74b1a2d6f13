/*
 * Keeps one entry per download key, shared under one mutex by the downloader's callbacks, the
 * fetching threads and callers of Fetched. Expect has to come first, because the sink holds back
 * an end event only for a key it finds in the map. Start then launches the fetch, and Finish
 * stores its result and posts the held event. The object must be owned by a shared_ptr, since both
 * the sink and the thread obtain their reference from it.
 */
#include "updater/signature_fetches.h"

#include <thread>
#include <utility>

#include "product/release_signature.h"
#include "webhost/bridge/page_call.h"
#include "webhost/services/downloader_key.h"

namespace updater {

SignatureFetches::SignatureFetches(Fetch fetch, Deliver deliver)
    : fetch_(fetch ? std::move(fetch) : Fetch(common::FetchSignature)),
      deliver_(deliver ? std::move(deliver)
                       : Deliver([](int32_t event, int32_t high, int32_t low, int32_t percent) {
                           common::FireDownloadProgress(event, high, low, percent);
                         })) {}

services::ProgressSink SignatureFetches::Sink() {
  // A weak reference, so the sink does not keep this object alive; events that arrive after its
  // destruction are dropped.
  std::weak_ptr<SignatureFetches> weak = weak_from_this();
  return [weak](int32_t event, int32_t high, int32_t low, int32_t percent) {
    auto self = weak.lock();
    if (!self) return;
    auto fire = [deliver = self->deliver_, event, high, low, percent] { deliver(event, high, low, percent); };
    std::lock_guard lock(self->mutex_);
    auto it = self->entries_.find(services::MakeDownloadKey(high, low));
    // Only an end whose fetch is still running is held. Without an entry, or once `done` is set,
    // it is posted at once; the mutex keeps Finish from slipping in between the test and the
    // store.
    if (event == 2 && it != self->entries_.end() && !it->second.done) it->second.heldEnd = fire;
    else self->events_.Post(fire);
  };
}

void SignatureFetches::Expect(int32_t idHigh, int32_t idLow, const std::string& url) {
  std::lock_guard lock(mutex_);
  entries_[services::MakeDownloadKey(idHigh, idLow)] = Entry{url};
}

void SignatureFetches::Start(int32_t idHigh, int32_t idLow, bool downloadStarted) {
  const int64_t key = services::MakeDownloadKey(idHigh, idLow);
  std::string url;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (!downloadStarted) {
      entries_.erase(it);
      return;
    }
    url = it->second.url;
  }
  // Fetches outside the mutex, so a slow server blocks neither the sink nor Fetched. The captured
  // shared_ptr keeps the object alive until the detached thread ends.
  std::thread([self = shared_from_this(), key, url] { self->Finish(key, self->fetch_(url)); }).detach();
}

void SignatureFetches::Finish(int64_t key, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  it->second.done = true;
  it->second.text = std::move(text);
  // A failed fetch releases the end as well, otherwise the page would wait for ever.
  if (it->second.heldEnd) events_.Post(std::exchange(it->second.heldEnd, nullptr));
}

std::optional<std::string> SignatureFetches::Fetched(const std::string& url) const {
  std::lock_guard lock(mutex_);
  std::optional<std::string> found;
  for (const auto& [key, entry] : entries_)
    if (entry.url == url && entry.done) found = entry.text;
  return found;
}

}  // namespace updater
