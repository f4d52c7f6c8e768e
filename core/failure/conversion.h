#pragma once

// Text to integer as the editor's readers convert it: a text that is no
// integer raises the conversion failure.

#include "core/text/text.h"

#include <cstdint>

namespace trovik {

// As TryStrToInt (core/text/text.h), raising ConversionFailure for a text
// that is no integer.
std::int32_t StrToInt(const Text& text);

} // namespace trovik
