#pragma once
// The UI thread (the thread that started the web host kit) and handing work
// to it from other threads. Nothing here waits for the UI thread: a worker
// posts and goes on, so that whoever owns the worker may join it on the UI
// thread, and a busy page never holds a worker up.
//
//   PostToUiThread([page, text] { page->Show(text); });   // any thread
#include <functional>

namespace webhost {

// Records the calling thread as the UI thread (the kit does this when it
// creates its web context).
void MarkUiThread();
bool OnUiThread();
// Runs call on the UI thread (the default main context) and returns at once.
// Posts from all threads share one queue (common::UiQueue), so calls run in
// the order they were posted, one per turn of the loop; posted on the UI
// thread, call runs at once after what was queued before it.
void PostToUiThread(std::function<void()> call);

}  // namespace webhost
