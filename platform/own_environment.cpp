/*
 * Keeps one process-wide list, under a mutex, of what each variable held before the program
 * overwrote it. SetOwnVariable fills the list; UserEnviron and UserLaunchContext replay it, so
 * only variables set before they run are given back.
 */
#include "platform/own_environment.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace common {
namespace {

struct UserValue {
  std::string name;
  std::optional<std::string> value;  // nullopt: the user had it unset
};

std::mutex& UserValuesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<UserValue>& UserValues() {
  static std::vector<UserValue> values;
  return values;
}

}  // namespace

void SetOwnVariable(const char* name, const char* value) {
  {
    std::lock_guard lock(UserValuesMutex());
    bool known = false;
    for (const UserValue& kept : UserValues()) known = known || kept.name == name;
    // Later calls must not record: g_getenv would then return the program's own value. With "a"
    // from the user, setting "b" and then "c" still keeps "a".
    if (!known) {
      const char* own = g_getenv(name);
      UserValues().push_back({name, own ? std::optional<std::string>(own) : std::nullopt});
    }
  }
  g_setenv(name, value, TRUE);
}

gchar** UserEnviron() {
  gchar** env = g_get_environ();
  std::lock_guard lock(UserValuesMutex());
  // Setting or unsetting may move the array, so env takes the returned pointer each time.
  for (const UserValue& kept : UserValues())
    env = kept.value ? g_environ_setenv(env, kept.name.c_str(), kept.value->c_str(), TRUE)
                     : g_environ_unsetenv(env, kept.name.c_str());
  return env;
}

GAppLaunchContext* UserLaunchContext() {
  GAppLaunchContext* context = g_app_launch_context_new();
  std::lock_guard lock(UserValuesMutex());
  for (const UserValue& kept : UserValues()) {
    if (kept.value) g_app_launch_context_setenv(context, kept.name.c_str(), kept.value->c_str());
    else g_app_launch_context_unsetenv(context, kept.name.c_str());
  }
  return context;
}

}  // namespace common
