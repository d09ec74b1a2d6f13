#pragma once
// Running work on the UI thread (the thread that started the web host kit)
// and waiting for it from any other thread.
#include <functional>

namespace webhost {

// Records the calling thread as the UI thread (the kit does this when it
// creates its web context).
void MarkUiThread();
bool OnUiThread();
// Runs fn on the UI thread and returns its result: directly when called
// there, otherwise through the default main context, waiting until fn has
// returned (so calls from one thread keep their order).
// Only for callers that need the result: a worker that merely reports posts
// through a common::UiQueue instead, so that nothing waits for the UI thread
// (and whoever owns the worker may join it on the UI thread).
bool RunOnUiThread(const std::function<bool()>& fn);

}  // namespace webhost
