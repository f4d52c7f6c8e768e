#pragma once

// A failure of the level tool itself, with an English message. The editor's
// own failures (core/failure/failure.h) keep their French messages; the tool quotes
// them after saying in English what it was doing.

#include <stdexcept>
#include <string>

namespace trovik::leveltool {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace trovik::leveltool
