#pragma once
// The GTK message box behind webhost::ShowMessageBox: a modal message dialog
// owned by the window named in the request.
namespace webhost {

// Installs the GTK handler unless a handler is already set (tests set their
// own before the kit starts).
void InstallGtkMessageBox();

}  // namespace webhost
