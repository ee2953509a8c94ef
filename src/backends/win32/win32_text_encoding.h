// Code page 932 <-> UTF-8 on Windows, through MultiByteToWideChar and
// WideCharToMultiByte with code page 932 (the system's own tables, whatever the
// user's ANSI code page is).
#pragma once

#include "platform/code_page.h"

namespace tolvi::win32 {

TextEncoding& win32_text_encoding();

}  // namespace tolvi::win32
