#include "sprites/font.h"

#include "core/failure/conversion.h"

#include <algorithm>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace trovik {

namespace {

// Bit i set for each of the first 64 bytes (at most) that is not plain
// text, a control character (0 to 31) or past ASCII, and for each blank.
struct ByteKinds {
    std::uint64_t unusual = 0;
    std::uint64_t blanks = 0;
};

// Every row of a font is looked at here, most of them once: with SSE2 16
// bytes at a time, which makes a large font's reading several times faster
// than a byte at a time.
ByteKinds KindsOfBytes(std::string_view bytes) {
    ByteKinds kinds;
    const std::size_t size = std::min<std::size_t>(bytes.size(), 64);
#if defined(__SSE2__)
    const auto scan = [&](std::size_t from) {
        const __m128i block =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + from));
        const auto bits = [&](__m128i lanes) {
            return static_cast<std::uint64_t>(_mm_movemask_epi8(lanes)) << from;
        };
        // As signed numbers, the bytes past ASCII are below zero, so below a blank.
        kinds.unusual |= bits(_mm_cmplt_epi8(block, _mm_set1_epi8(' ')));
        kinds.blanks |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8(' ')));
    };
    if (size == 64) {
        scan(0);
        scan(16);
        scan(32);
        scan(48);
        return kinds;
    }
    if (size >= 16) {
        // The last block ends where the bytes end: it looks again at bytes
        // already seen, which adds the same bits.
        for (std::size_t at = 0; at < size; at += 16)
            scan(std::min(at, size - 16));
        return kinds;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        kinds.unusual |= std::uint64_t{byte < ' ' || byte >= 0x80} << i;
        kinds.blanks |= std::uint64_t{byte == ' '} << i;
    }
    return kinds;
}

// A row taken straight from the bytes the file has read ahead: plain text
// (no control character, nothing past ASCII) that ends with an LF or CR LF
// among the first 64 bytes, so that each byte is one pixel. Any other row is
// read as a line. Most rows of a font are plain, and their bytes are looked
// at once.
struct PlainRow {
    std::size_t length = 0;     // without its line end
    std::size_t lineLength = 0; // with it
    std::uint64_t notBlank = 0;
};
std::optional<PlainRow> FindPlainRow(std::string_view ahead) {
    const ByteKinds kinds = KindsOfBytes(ahead);
    if (kinds.unusual == 0) return std::nullopt;
    const auto length = static_cast<std::size_t>(__builtin_ctzll(kinds.unusual));
    if (ahead[length] == '\n') return PlainRow{length, length + 1, ~kinds.blanks};
    if (ahead.substr(length, 2) == "\r\n") return PlainRow{length, length + 2, ~kinds.blanks};
    return std::nullopt;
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
    // plain ASCII; a row with any other byte among its pixels is decoded first.
    const auto columns =
        static_cast<std::size_t>(std::clamp<std::int64_t>(width, 0, SpriteStore::kColumns));
    const auto storeRow = [&](std::int64_t code, std::int64_t line, std::string_view bytes) {
        if (!SpriteStore::contains(code, 1, line)) return;
        const std::string_view pixels = bytes.substr(0, std::min(columns, bytes.size()));
        if (const ByteKinds kinds = KindsOfBytes(pixels); kinds.unusual == 0) {
            S.Sprites.setRowBits(code, line, ~kinds.blanks, pixels.size(), width);
        } else {
            const Text text = FromUtf8(bytes);
            S.Sprites.setRow(code, line, std::u16string_view(text), width);
        }
    };
    for (std::int64_t code = S.First_Char; code <= S.Last_Char && height > 0; ++code) {
        for (std::int64_t line = 1; line <= height; ++line) {
            const std::string_view ahead = file.bytesAhead();
            if (ahead.empty()) {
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
            if (const std::optional<PlainRow> row = FindPlainRow(ahead)) {
                S.Sprites.setRowBits(code, line, row->notBlank, row->length, width);
                file.skip(row->lineLength);
            } else {
                storeRow(code, line, file.readLineBytes());
            }
        }
    }
    file.close();
}

} // namespace trovik
