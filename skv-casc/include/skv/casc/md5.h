#pragma once
// MD5, the digest that CASC uses for its content and encoding keys.

#include "skv/casc/bytes.h"

namespace skv {

Key16 md5(ByteView bytes);

}  // namespace skv
