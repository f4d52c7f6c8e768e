#include "sprites/font.h"

#include "core/failure/conversion.h"

#include <algorithm>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trovik {

namespace {

// The pixels of a row of at most 64 bytes, a byte each: bit i of `notBlank`
// set where byte i is not a blank. They are the row's pixels only when
// `ascii`, every byte below 0x80 and so a character of its own.
struct RowBytes {
    std::uint64_t notBlank = 0;
    bool ascii = true;
};

// Every row of a font is looked at here: with SSE2 16 bytes at a time, which
// makes a large font's reading several times faster than a byte at a time.
RowBytes ScanRow(std::string_view bytes) {
    RowBytes row;
    const std::size_t size = bytes.size();
#if defined(__SSE2__)
    if (size >= 16) {
        // Four blocks of 16 cover the 64 bytes a row can have. A block that
        // would pass the row's end ends there instead: it looks again at
        // bytes already seen, which adds the same bits.
        int high = 0; // the bytes' top bits
        const auto scan = [&](std::size_t at) {
            const std::size_t from = std::min(at, size - 16);
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
            high |= _mm_movemask_epi8(block);
            const int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
            row.notBlank |= static_cast<std::uint64_t>(~blanks & 0xffff) << from;
        };
        scan(0);
        scan(16);
        scan(32);
        scan(48);
        row.ascii = high == 0;
        return row;
    }
#endif
    unsigned high = 0;
    for (std::size_t i = 0; i < size; ++i) {
        high |= static_cast<unsigned char>(bytes[i]);
        row.notBlank |= std::uint64_t{bytes[i] != ' '} << i;
    }
    row.ascii = high < 0x80;
    return row;
}

} // namespace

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
        const std::string_view pixels = bytes.substr(0, std::min(columns, bytes.size()));
        const RowBytes row = ScanRow(pixels);
        if (row.ascii) {
            S.Sprites.setRowBits(code, line, row.notBlank, pixels.size(), width);
        } else {
            const Text text = FromUtf8(bytes);
            S.Sprites.setRow(code, line, std::u16string_view(text), width);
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
