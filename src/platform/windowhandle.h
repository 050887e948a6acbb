#pragma once
// A top-level or child window of the desktop: an X11 window id on Linux, an HWND on Windows.

#include <QtGlobal>

namespace scrapwell {

using WindowHandle = quint64;
// No window (a foreground query that found none, an empty chain).
inline constexpr WindowHandle kNoWindow = 0;

} // namespace scrapwell
