// The text and number rules every reader uses on the lines it reads:
// integer conversion, Mid, InStr, PosFrom and Trim, on any text (decoded from
// UTF-8 as the text file does) and any positions; the error box's caption of
// any program name, made of any 16-bit units (lone surrogates included); and
// the box's shortening of the messages that quote such a text.

#include "core/failure/conversion.h"
#include "core/failure/failure.h"
#include "core/text/text.h"
#include "fuzz/fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

using namespace trovik;

namespace {

void Conversion(const Text& text) {
    std::int32_t value = 0;
    const bool converts = TryStrToInt(text, value);
    try {
        if (StrToInt(text) != value || !converts) fuzz::Broken("StrToInt and TryStrToInt disagree");
    } catch (const Failure& failure) {
        if (converts) fuzz::Broken("StrToInt refused what TryStrToInt took");
        if (failure.message() != ConversionFailure(text).message())
            fuzz::Broken("the conversion failure does not quote the text unchanged");
    }
    if (!converts) return;
    const bool hasDigit = std::any_of(text.begin(), text.end(), [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
    if (!hasDigit) fuzz::Broken("a text without a digit converted");
    std::int32_t again = 0;
    if (!TryStrToInt(IntToStr(value), again) || again != value)
        fuzz::Broken("the decimal text of a value does not convert back");
}

void Positions(const Text& source, const Text& part, std::int64_t start, std::int64_t length) {
    const auto size = static_cast<std::int64_t>(source.size());

    const Text mid = Mid(source, start, length);
    const std::int64_t from = std::max<std::int64_t>(start, 1);
    if (static_cast<std::int64_t>(mid.size()) > std::max<std::int64_t>(length, 0))
        fuzz::Broken("Mid is longer than asked");
    if (!mid.empty() && source.compare(static_cast<std::size_t>(from - 1), mid.size(), mid) != 0)
        fuzz::Broken("Mid is not the part of the text at its start");
    if (length > 0 && from <= size &&
        static_cast<std::int64_t>(mid.size()) != std::min(length, size - from + 1))
        fuzz::Broken("Mid is shorter than the text allows");

    const std::int64_t found = PosFrom(part, source, start);
    if (found != 0) {
        if (found < start ||
            source.compare(static_cast<std::size_t>(found - 1), part.size(), part) != 0)
            fuzz::Broken("PosFrom points where the text does not occur");
        if (source.find(part, static_cast<std::size_t>(start - 1)) !=
            static_cast<std::size_t>(found - 1))
            fuzz::Broken("PosFrom missed an earlier occurrence");
    } else if (start >= 1 && !part.empty() && start <= size &&
               source.find(part, static_cast<std::size_t>(start - 1)) != Text::npos) {
        fuzz::Broken("PosFrom missed an occurrence");
    }

    const auto start32 =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX));
    const std::int32_t at = InStr(start32, source, part);
    const Text rest = Mid(source, start32, size);
    if (at != 0 && rest.compare(static_cast<std::size_t>(at - 1), part.size(), part) != 0)
        fuzz::Broken("InStr points where the text does not occur");
    if (at == 0 && !part.empty() && rest.find(part) != Text::npos)
        fuzz::Broken("InStr missed an occurrence");

    const Text trimmed = Trim(source);
    const auto isBlank = [](char16_t c) { return c <= u' '; };
    const auto first = std::find_if_not(source.begin(), source.end(), isBlank);
    const auto last = std::find_if_not(source.rbegin(), source.rend(), isBlank).base();
    if (trimmed != (first < last ? Text(first, last) : Text()))
        fuzz::Broken("Trim did not cut exactly the blanks at both ends");
}

// The caption keeps the name up to its first "." (a surrogate pair whole),
// the first letter as it stands and the rest lowered for good.
void Caption(Text name) {
    std::replace(name.begin(), name.end(), u'/', u'_'); // a name, not a path
    const Text caption = MessageBoxCaption(u"/folder/" + name);
    const Text expected = name.substr(0, name.find(u'.'));
    if (caption.size() != expected.size()) fuzz::Broken("the caption is not as long as the name");
    const std::size_t first = FirstCharacterLength(caption);
    if (caption.compare(0, first, expected, 0, first) != 0)
        fuzz::Broken("the caption's first letter changed");
    const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    for (std::size_t i = 0; i < caption.size(); ++i)
        if (isHigh(caption[i]) != isHigh(expected[i])) fuzz::Broken("a surrogate pair was broken");
    if (LowerCase(caption.substr(first)) != caption.substr(first))
        fuzz::Broken("the lowered letters would lower further");
}

bool HasUnpairedSurrogate(const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (low) return true;
        if (high) {
            if (i + 1 == text.size() || !(text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF))
                return true;
            ++i;
        }
    }
    return false;
}

// The error box's text: short texts whole; longer ones cut once, keeping
// their two ends, to a length the box lays out at once.
void BoxText(const Text& message) {
    const Text shown = ShortenForBox(message);
    if (shown == message) return;
    if (message.size() <= 64) fuzz::Broken("a short message was cut");
    if (shown.size() > 400) fuzz::Broken("a shortened message is still long");
    const auto prefix = std::mismatch(shown.begin(), shown.end(), message.begin(), message.end());
    const auto suffix =
        std::mismatch(shown.rbegin(), shown.rend(), message.rbegin(), message.rend());
    const auto kept = (prefix.first - shown.begin()) + (suffix.first - shown.rbegin());
    if (kept + 1 < static_cast<std::ptrdiff_t>(shown.size()))
        fuzz::Broken("the shortened text is not the message's two ends around one cut");
    if (!HasUnpairedSurrogate(message) && HasUnpairedSurrogate(shown))
        fuzz::Broken("the cut split a character");
}

// A conversion failure quoting any text: the box shows the message's frame
// and at most 61 characters of the text, and showing it again changes nothing.
void ConversionBoxText(const Text& text) {
    const Text message = ConversionFailure(text).message();
    const Text shown = ShortenForBox(message);
    BoxText(message);
    if (ShortenForBox(shown) != shown) fuzz::Broken("a shortened message is cut again");
    constexpr std::u16string_view kTail = u"'' n'est pas une valeur entière valide";
    if (!shown.starts_with(u"''") || !shown.ends_with(kTail))
        fuzz::Broken("the cut reached the message's frame");
    if (text.size() > 64 && shown.size() > 2 + 61 + kTail.size())
        fuzz::Broken("too much of the text shown");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto start = input.ConsumeIntegral<std::int32_t>();
    const auto length = input.ConsumeIntegral<std::int32_t>();
    const Text part = FromUtf8(input.ConsumeRandomLengthString(16));
    const Text source = FromUtf8(input.ConsumeRemainingBytesAsString());
    Conversion(source);
    Conversion(part);
    Positions(source, part, start, length);
    Text units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    Caption(units);
    BoxText(source);
    ConversionBoxText(source);
    return 0;
}
