#include "product/autorun.h"

#include "platform/autostart.h"
#include "platform/paths.h"

namespace common {

void SetAutoRunValue(const std::string& flag) {
  // The entry's name is fixed, whatever the program file is called.
  if (flag == "1") platform::WriteAutostartEntry("Velto", GetModulePath(1));
  else platform::RemoveAutostartEntry("Velto");
}

}  // namespace common
