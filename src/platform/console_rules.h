// What consoles of older Windows versions take, as pure rules over values:
// which handles may stand in the list of handles a child inherits, and how a
// long text is cut for the console.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace launcher {

// True for a console pseudo-handle as Windows 7 and older hand them out:
// a value with both low bits set (real kernel handles are multiples of 4).
// Such a value is no kernel handle and must stay out of a child's handle
// list; the console hands it to a console child itself.
bool isConsolePseudoHandle(const void* handle);

// The handles, in order, that may be named in a child's handle list: all of
// `handles` but the console pseudo-handles.
std::vector<void*> handleListEntries(const std::vector<void*>& handles);

// The most UTF-16 units written to a console in one call. Windows 7 passes
// a console write through a shared buffer of 64 KB and loses a larger one
// whole.
constexpr std::size_t kConsoleWriteLimit = 8192;

// `text` cut into the pieces that go to a console one call each, in order:
// a text of up to kConsoleWriteLimit units is one piece; a longer one is cut
// into pieces of at most that many units, never between the two halves of a
// surrogate pair. No piece is empty, so an empty text has none.
std::vector<std::u16string_view> consoleWritePieces(std::u16string_view text);

}  // namespace launcher
