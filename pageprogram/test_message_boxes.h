#pragma once
// Message boxes that answer themselves, for the display tests of the
// updater and the companion (off unless the environment asks for it):
//   VELTO_TEST_MESSAGE_BOX_LOG=<file>     every box appends one line
//                                          "caption<TAB>text<TAB>type<TAB>answer"
//                                          and is not shown;
//   VELTO_TEST_MESSAGE_BOX_ANSWER=cancel  the answer (default: ok).
namespace pageprogram {

// Installs the answering handler when VELTO_TEST_MESSAGE_BOX_LOG is set;
// true when it did.
bool InstallTestMessageBoxesFromEnvironment();

}  // namespace pageprogram
