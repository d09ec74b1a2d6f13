#pragma once
// The launcher's very first step: an update that was cut off (the updater
// killed, a power loss) is finished or rolled back before the launcher uses
// any of its files, so it never runs on a mix of two releases
// (updater/staged_install.h keeps the journal). When the roll-back put back
// the launcher's own program file, the process runs that file again: what
// runs is then wholly the previous release. Everything found is logged
// (domain "Velto-Update").
//
//   int main(int argc, char** argv) {
//     launcher::FinishInterruptedUpdate(argv);  // may not return (exec)
//     ...
namespace launcher {

void FinishInterruptedUpdate(char** argv);

}  // namespace launcher
