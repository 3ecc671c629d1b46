#pragma once
// What the engine learns about the machine: its name, its memory and the process's use of it,
// and text exchange through the clipboard. Each has a header of its own; this one brings all.

#include "system/info/clipboard_text.h"
#include "system/info/computer_name.h"
#include "system/info/memory_info.h"
