/*
 * Converts a text to a 32-bit integer, raising ConversionFailure where TryStrToInt rejects it.
 */
#include "core/failure/conversion.h"

#include "core/failure/failure.h"

namespace trovik {

std::int32_t StrToInt(const Text& text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value)) throw ConversionFailure(text);
    return value;
}

} // namespace trovik
