#pragma once

// Failures end the running operation and every caller up to the event
// handler, which shows the message in the error box. Nothing catches them on
// the way.

#include "core/text/text.h"

#include <exception>
#include <string>

namespace trovik {

class Failure : public std::exception {
public:
    explicit Failure(Text message);

    const Text& message() const noexcept { return message_; }
    // The message as the error box shows it (ShortenForBox): a text quoted
    // from a file can be megabytes long.
    const Text& shown() const noexcept { return shown_; }
    // The same in UTF-8.
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    Text message_;
    Text shown_;
    std::string utf8_;
};

// "''<text>'' n'est pas une valeur entière valide", the text unchanged.
Failure ConversionFailure(std::u16string_view text);

// The message for a file that could not be opened, read, written or closed,
// chosen from the system's error number. `path` fills the invalid-name message.
Failure FileFailure(int error, const Text& path);
// As FileFailure for the file at `nativePath`, except that a file missing
// because a folder on its way is missing is a bad name, not a missing file.
Failure FileFailureAt(int error, const std::string& nativePath, const Text& path);
// A path the system would refuse or that is too long (over 259 characters).
Failure InvalidNameFailure(const Text& path);

// The text the error box shows: the message, with a full stop appended when
// its last character has a code above that of ".".
Text MessageBoxText(const Text& message);

// The message as the error box can show it at once and on any screen. A
// message of at most 400 characters whose quoted text (between its first and
// its last "''") has at most 64 comes back as it is. Otherwise the quoted
// text is cut in its middle, keeping 30 characters on each side of an
// ellipsis ("…"); where that is not enough, the whole message is cut so.
Text ShortenForBox(const Text& message);

// The error box's caption: the program file's name up to its first ".", its
// first letter as it stands and the rest in lower case (Unicode simple case
// mapping: "TROVÏK" gives "Trovïk").
Text MessageBoxCaption(const Text& programFile);

} // namespace trovik
