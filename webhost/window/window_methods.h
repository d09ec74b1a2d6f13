#pragma once
// The bridge methods that the kit itself carries out: GetVersion (always 1),
// the window methods, SetCallBack (the process-wide page-call slot) and
// TestCall. Each program adds those its table has, in its own order:
//
//   webhost::AddKitMethod(table, "GetVersion");
//   webhost::AddKitMethod(table, "MoveWindow");
//   table.AddInt("DownloadFile", {...}, ...);
//
// Handles are window-table handles (window_table.h); the parent window is the
// host window of the calling control (CallContext::parentWindow).
#include <initializer_list>
#include <string_view>

#include "webhost/bridge/method_table.h"

namespace webhost {

// Adds the kit's method of that name; throws std::out_of_range for a name
// the kit does not carry out.
void AddKitMethod(MethodTable& table, std::string_view name);
void AddKitMethods(MethodTable& table, std::initializer_list<std::string_view> names);

// Registers a document in the process-wide slot (what SetCallBack does);
// keeps it alive for as long as other threads may still call it.
void RegisterCallbackDocument(std::shared_ptr<common::PageCaller> document);

}  // namespace webhost
