// The code page of the system's 8-bit text, in which our programs take and give names.
#pragma once

namespace lodrin::platform {

// The Windows code page number of the process's 8-bit ("ANSI") text: on Windows the active
// code page (65001, UTF-8, for our programs, whose manifest asks for it); elsewhere 65001, as
// names there are UTF-8.
unsigned AnsiCodePage();

}  // namespace lodrin::platform
