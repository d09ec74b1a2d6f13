// Windows programs and installers: run by Wine.
#include "webhost/services/program_runner_kinds.h"
#include "webhost/services/wine_bits.h"

namespace services::runner {

ProgramCommand WineCommand(std::vector<std::string> argv, const StartOptions& options) {
  const std::string wine = options.wineProgram.empty() ? FindWine() : options.wineProgram;
  // An empty argv is the sign for "no Wine"; StartThroughWine tests it before it indexes argv.
  if (wine.empty()) return {};
  argv.insert(argv.begin(), wine);
  std::vector<std::string> environment = options.environment;
  // Added last, so it wins over a WINEPREFIX already among the options: SpawnDetached sets the
  // entries in order.
  if (!options.winePrefix.empty()) environment.push_back("WINEPREFIX=" + options.winePrefix);
  return {std::move(argv), std::move(environment)};
}

StartResult StartThroughWine(std::vector<std::string> argv, const StartOptions& options) {
  const ProgramCommand command = WineCommand(std::move(argv), options);
  if (command.argv.empty()) return Failed(StartError::NoWine, "neither wine nor wine64 is on PATH");
  // After WineCommand, argv[0] is Wine and argv[1] the caller's first element, so the caller must
  // pass at least one. If that is no readable file, IsPe32 is false and Wine gets it.
  if (IsPe32(command.argv[1]) && !WineRuns32Bit(command.argv[0]))
    return Failed(StartError::NoWine32,
                  "a 32-bit Windows program, and " + command.argv[0] + " has no 32-bit part");
  return Spawned(command.argv, options, command.environment);
}

}  // namespace services::runner
