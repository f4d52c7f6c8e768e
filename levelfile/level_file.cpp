#include "core/failure.h"
#include "core/form.h"
#include "core/text_file.h"

namespace trovik {

namespace {

// File numbers 0 to 999 take three digits; "0" and "00" go in front of the
// decimal text, a negative number included ("00-7").
Text NumberText(std::int32_t n) {
    Text prefix;
    if (n >= 100) prefix = u"";
    if (n < 100) prefix = u"0";
    if (n < 10) prefix = u"00";
    return prefix + IntToStr(n);
}

// Delete_Zero's result as a part of `text`.
std::u16string_view ZerosStripped(std::u16string_view text) {
    if (text.size() < 2 || text.find_first_not_of(u'0') == std::u16string_view::npos) return text;
    if (text[0] != u'0') return text;
    for (std::size_t p = 1; p < text.size(); ++p) {
        if (text[p - 1] == u'0' && text[p] != u'0') return text.substr(p);
    }
    return text;
}

} // namespace

// Twelve lines of fifteen file numbers, each followed by " : ".
void TForm1::Save_Level() {
    const std::int32_t first = StrToInt(Edit_First_Sprite_Number.text());
    TextFile file;
    file.assign(S.Map_File);
    file.openForWriting();
    for (std::int32_t row = 1; row <= S.Map_Height; ++row) {
        Text line;
        for (std::int32_t column = 1; column <= S.Map_Width; ++column)
            line += NumberText(FileNumber(S.Level_Map.at(row, column), first)) + u" : ";
        file.writeLine(line);
    }
    file.close();
}

// Reads into a scratch map and keeps it only when every field converted, so a
// bad file leaves the map, and the picture that shows it, as they were.
void TForm1::Open_Map_Level() {
    Read_Place = {};
    const std::int32_t first = StrToInt(Edit_First_Sprite_Number.text());
    TextFile file;
    file.assign(S.Map_File);
    file.openForReading();
    LevelMap loaded = S.Level_Map;
    for (std::int32_t row = 1; row <= S.Map_Height; ++row) {
        Read_Place.row = row;
        Read_Place.column = 0;
        const Text line = file.readLine();
        std::int64_t position = 1;
        for (std::int32_t column = 1; column <= S.Map_Width; ++column) {
            const std::int64_t colon = PosFrom(u":", line, position);
            Read_Place.column = column;
            Read_Place.field = trovik::Mid(line, position, colon - position);
            Read_Place.lineEnded = colon == 0;
            loaded.at(row, column) = SpriteNumber(Field_Value(Read_Place.field), first);
            position = colon + 1;
        }
    }
    file.close();
    S.Level_Map = loaded;
}

// A field Delete_Zero has no result for (under two characters, or zeros
// only) is refused as it stands, never read as an earlier field's value.
// The field is looked at in place: a bad one may be a whole line megabytes
// long, and only the failure's message copies it.
std::int32_t TForm1::Field_Value(const Text& field) const {
    if (field.size() < 2 || field.find_first_not_of(u'0') == Text::npos)
        throw ConversionFailure(field);
    const std::u16string_view text = TrimmedPart(ZerosStripped(field));
    std::int32_t value = 0;
    if (TryStrToInt(text, value)) return value;
    // The writer pads 0 to "000" and a negative number to "00-7". Stripping
    // the zeros above leaves nothing of the first (its blank goes with them)
    // and keeps those of the second (behind its blank): read both as meant.
    const std::u16string_view written = TrimmedPart(field);
    const auto afterZeros = written.find_first_not_of(u'0');
    if (!written.empty() && afterZeros == std::u16string_view::npos) return 0;
    if (afterZeros != 0 && afterZeros != std::u16string_view::npos && written[afterZeros] == u'-' &&
        TryStrToInt(written.substr(afterZeros), value))
        return value;
    throw ConversionFailure(text);
}

// Strips the leading zeros of a field: "041 " gives "41 ". A text of fewer
// than two characters or of zeros only has no stripped form and comes back
// as it is (the reader refuses such fields before they get here).
Text TForm1::Delete_Zero(const Text& Inp_Str) const {
    return Text(ZerosStripped(Inp_Str));
}

} // namespace trovik
