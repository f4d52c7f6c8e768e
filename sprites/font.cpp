#include "sprites/font.h"

#include "core/failure/conversion.h"

#include <algorithm>
#include <string_view>

namespace trovik {

void ReadSpriteFont(const FilePath& path, EditorState& S) {
    TextFile file;
    file.assign(path);
    file.openForReading();

    Text header;
    do {
        header = file.readLine();
    } while (InStr(1, header, u"'") != 0);

    const std::int64_t p1 = PosFrom(u",", header, 1);
    S.Spr_Height = StrToInt(Mid(header, 1, p1 - 1));
    const std::int64_t s2 = p1 + 1;
    const std::int64_t p2 = PosFrom(u",", header, s2);
    S.Spr_Width = StrToInt(Mid(header, s2, p2 - s2));
    const std::int64_t s3 = p2 + 1;
    const std::int64_t p3 = PosFrom(u",", header, s3);
    S.First_Char = StrToInt(Mid(header, s3, p3 - s3));
    const std::int64_t s4 = p3 + 1;
    S.Last_Char = StrToInt(Mid(header, s4, static_cast<std::int64_t>(header.size()) - s4 + 1));

    const std::int64_t height = S.Spr_Height;
    const std::int64_t width = S.Spr_Width;
    // Each row is one line's characters, a byte each as long as the bytes are
    // ASCII; a row with any other byte among its pixels is decoded first.
    const auto columns =
        static_cast<std::size_t>(std::clamp<std::int64_t>(width, 0, SpriteStore::kColumns));
    const auto storeRow = [&](std::int64_t code, std::int64_t line, std::string_view bytes) {
        if (!SpriteStore::contains(code, 1, line)) return;
        unsigned char high = 0; // the high bits of the bytes that give pixels
        for (const char b : bytes.substr(0, std::min(columns, bytes.size())))
            high |= static_cast<unsigned char>(b);
        if (high < 0x80) {
            S.Sprites.setRow(code, line, bytes, width);
        } else {
            const Text row = FromUtf8(bytes);
            S.Sprites.setRow(code, line, std::u16string_view(row), width);
        }
    };
    for (std::int64_t code = S.First_Char; code <= S.Last_Char && height > 0; ++code) {
        for (std::int64_t line = 1; line <= height; ++line) {
            if (file.atEnd()) {
                // Every row from here on reads empty: store those the store has room for.
                const std::int64_t lastCode =
                    std::min<std::int64_t>(S.Last_Char, SpriteStore::kCodes);
                const std::int64_t lastLine = std::min<std::int64_t>(height, SpriteStore::kLines);
                for (std::int64_t c = std::max<std::int64_t>(code, 1); c <= lastCode; ++c)
                    for (std::int64_t l = c == code ? line : 1; l <= lastLine; ++l)
                        storeRow(c, l, {});
                file.close();
                return;
            }
            storeRow(code, line, file.readLineBytes());
        }
    }
    file.close();
}

} // namespace trovik
