#pragma once
// Input methods for a web view drawn without accelerated compositing.
//
// The engine's own input context hands the toolkit's input method the view's
// GdkWindow as its client window. GTK's XIM module (what GTK 3 uses for
// Chinese and other CJK locales when no input method is configured, and what
// GTK_IM_MODULE=xim asks for) needs an X window there and makes the view's
// window a native child window. A view drawn on the CPU is never painted
// again once its window is native: the first keystroke froze the page on
// screen, and after minimise and restore the window was black.
//
// This context gives the toolkit's input method (whichever GTK picks: none,
// XIM, IBus, Fcitx) the toplevel's window instead, which is native anyway,
// and hands the engine what it commits, its preedit and its requests, with
// the caret's place moved into the toplevel's coordinates.
//
//   WebKitWebView* view = ...;                  // before it is realized
//   webhost::UseToplevelInputMethod(view);      // the view keeps the context
#include <webkit2/webkit2.h>

namespace webhost {

// Gives `view` an input context whose client window is its toplevel's
// window; it follows the view into another window (a shelved view).
void UseToplevelInputMethod(WebKitWebView* view);

}  // namespace webhost
