// Code page 932 through iconv.
#pragma once

#include "platform/code_page.h"

namespace tolvi {

TextEncoding& iconv_text_encoding();

}  // namespace tolvi
