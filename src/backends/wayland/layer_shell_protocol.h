// The generated layer-shell header, whose request argument named "namespace"
// is a C++ keyword.
#pragma once

#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
