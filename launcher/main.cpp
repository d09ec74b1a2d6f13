#include "launcher/velto_app.h"

int main(int argc, char** argv) {
  launcher::CVeltoApp app;
  return app.InitInstance(argc, argv);
}
