#pragma once
// Variables a program sets for itself (the language of GTK's own texts, how
// GTK draws) that the programs and games it starts must not inherit: each
// one set here is given back to them as the user had it, or left unset.
//
//   common::SetOwnVariable("GDK_GL", "disable");   // before any thread
//   g_auto(GStrv) env = common::UserEnviron();    // for g_spawn_async
//   g_autoptr(GAppLaunchContext) context = common::UserLaunchContext();
#include <gio/gio.h>
#include <glib.h>

namespace common {

// Sets NAME to VALUE in this process; the first call for a NAME keeps the
// user's own value (or its absence) for UserEnviron. Changes the
// environment: call while no other thread runs.
void SetOwnVariable(const char* name, const char* value);

// This process's environment with every own variable as the user had it
// (g_strfreev it).
gchar** UserEnviron();
// A launch context that gives what GIO starts the user's own values.
GAppLaunchContext* UserLaunchContext();

}  // namespace common
