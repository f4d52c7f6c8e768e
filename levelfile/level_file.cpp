#include "levelfile/level_file.h"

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

// DeleteZero's result as a part of `text`.
std::u16string_view ZerosStripped(std::u16string_view text) {
    if (text.size() < 2 || text.find_first_not_of(u'0') == std::u16string_view::npos) return text;
    if (text[0] != u'0') return text;
    for (std::size_t p = 1; p < text.size(); ++p) {
        if (text[p - 1] == u'0' && text[p] != u'0') return text.substr(p);
    }
    return text;
}

// A field DeleteZero has no result for (under two characters, or zeros only)
// is refused as it stands, never read as an earlier field's value. The field
// is looked at in place: a bad one may be a whole line megabytes long, and
// only the failure's message copies it.
std::int32_t FieldValue(const Text& field) {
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

} // namespace

Text LevelLine(const LevelMap& map, std::int32_t row, std::int32_t firstSpriteNumber) {
    Text line;
    for (std::int32_t column = 1; column <= LevelMap::kColumns; ++column)
        line += NumberText(FileNumber(map.at(row, column), firstSpriteNumber)) + u" : ";
    return line;
}

void WriteLevelFile(const FilePath& path, const LevelMap& map, std::int32_t firstSpriteNumber) {
    TextFile file;
    file.assign(path);
    file.openForWriting();
    for (std::int32_t row = 1; row <= LevelMap::kRows; ++row)
        file.writeLine(LevelLine(map, row, firstSpriteNumber));
    file.close();
}

// Reads into a scratch map and keeps it only when every field converted, so a
// bad file leaves the map, and the picture that shows it, as they were.
void ReadLevel(TextFile& file, std::int32_t firstSpriteNumber, LevelMap& map) {
    LevelReadPlace place;
    try {
        LevelMap loaded = map;
        for (std::int32_t row = 1; row <= LevelMap::kRows; ++row) {
            place.row = row;
            place.column = 0;
            const Text line = file.readLine();
            std::int64_t position = 1;
            for (std::int32_t column = 1; column <= LevelMap::kColumns; ++column) {
                const std::int64_t colon = PosFrom(u":", line, position);
                place.column = column;
                place.field = Mid(line, position, colon - position);
                place.lineEnded = colon == 0;
                loaded.at(row, column) = SpriteNumber(FieldValue(place.field), firstSpriteNumber);
                position = colon + 1;
            }
        }
        file.close();
        map = loaded;
    } catch (const Failure& failure) {
        throw LevelReadFailure(failure, std::move(place));
    }
}

void ReadLevelFile(const FilePath& path, std::int32_t firstSpriteNumber, LevelMap& map) {
    TextFile file;
    try {
        file.assign(path);
        file.openForReading();
    } catch (const Failure& failure) {
        throw LevelReadFailure(failure, {});
    }
    ReadLevel(file, firstSpriteNumber, map);
}

Text DeleteZero(const Text& field) {
    return Text(ZerosStripped(field));
}

} // namespace trovik
