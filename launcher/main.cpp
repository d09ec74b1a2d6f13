#include "launcher/update_recovery.h"
#include "launcher/velto_app.h"

int main(int argc, char** argv) {
  // Before anything reads a file of the program folder.
  launcher::FinishInterruptedUpdate(argv);
  launcher::CVeltoApp app;
  return app.InitInstance(argc, argv);
}
