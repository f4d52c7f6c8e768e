// Speed of the editor's drawing and reading work, without any window:
// reading the largest font the store holds, drawing the sprite sheet,
// redrawing the whole map, drawing one cell, and one move of a drag that
// paints a cell.
//
// Beside them, the floors: the least a program must do for the same result,
// whatever the optimisation level. Drawing: copying the same pixels row by
// row from sprites made ready as blocks of colours beforehand. Reading: the
// font file read as the editor reads it, and each byte looked at once, 16 at
// a time. scripts/bench_ratios.sh runs both and prints each figure as a ratio
// to its floor.

#include "core/state/editor_state.h"
#include "core/textfile/text_file.h"
#include "files/read_file.h"
#include "form/controls.h"
#include "form/form.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using namespace trovik;

class NoDialog : public FileDialog {
public:
    bool Execute() override { return false; }
};

// A program folder with a configuration and a font of `count` sprites of
// `size` x `size`, every sprite a different pattern.
class Program {
public:
    Program(int size, int count) {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/trovik-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        folder_ = pattern;
        std::ofstream(folder_ + "/Trovik.ini") << "Wall\n65\nSand\n66\nFirst\n41\nFont\nfont.txt\n";
        std::ofstream font(folder_ + "/font.txt");
        font << "' benchmark font\n" << size << "," << size << ",1," << count << "\n";
        for (int code = 1; code <= count; ++code)
            for (int line = 1; line <= size; ++line) {
                for (int column = 1; column <= size; ++column)
                    font << (((column * line + code) % 3) ? '#' : ' ');
                font << '\n';
            }
    }
    ~Program() { std::filesystem::remove_all(folder_); }

    // A freshly started editor.
    std::unique_ptr<TForm1> start() {
        state_ = std::make_unique<EditorState>();
        auto form = std::make_unique<TForm1>(*state_, FromUtf8(folder_ + "/trovik"), open_, save_);
        form->FormCreate();
        return form;
    }
    EditorState& state() { return *state_; }
    std::string fontPath() const { return folder_ + "/font.txt"; }

private:
    std::string folder_;
    std::unique_ptr<EditorState> state_;
    NoDialog open_, save_;
};

// Every sprite of the font as a block of colours, row after row: what the
// drawing floors copy from. Indexed by sprite number.
std::vector<std::vector<Colour>> ReadyBlocks(const EditorState& s) {
    std::vector<std::vector<Colour>> blocks(static_cast<std::size_t>(s.Last_Char) + 1);
    for (int code = s.First_Char; code <= s.Last_Char; ++code)
        for (int line = 1; line <= s.Spr_Height; ++line)
            for (int column = 1; column <= s.Spr_Width; ++column)
                blocks[static_cast<std::size_t>(code)].push_back(
                    s.Sprites.at(code, column, line) == 1 ? kWhite : kBlack);
    return blocks;
}

// Copies a ready block of `width` x `height` into `pixels`, `stride` per row,
// with its top-left pixel at (left, top). The sizes come from the font, so
// they are known only when the program runs, as in the editor; a row as wide
// as a cell is copied with its width known when compiled, as eight 16-byte
// moves, since a memcpy call per row of 128 bytes takes up to a fifth longer
// (measured at -O2 and -O3).
void CopyBlock(Colour* pixels, std::int64_t stride, std::int64_t left, std::int64_t top,
               const std::vector<Colour>& block, std::int64_t width, std::int64_t height) {
    Colour* to = pixels + top * stride + left;
    const Colour* from = block.data();
    if (width == kCellSize) {
        for (std::int64_t line = 0; line < height; ++line, to += stride, from += kCellSize)
            std::memcpy(to, from, kCellSize * sizeof(Colour));
        return;
    }
    for (std::int64_t line = 0; line < height; ++line, to += stride, from += width)
        std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(Colour));
}

void ReadLargestFont(benchmark::State& run) {
    Program program(60, 255);
    auto form = program.start();
    for (auto _ : run) {
        form->Open_Korvane_Font();
        benchmark::DoNotOptimize(program.state().Sprites);
    }
    run.SetBytesProcessed(run.iterations() * 255 * 61 * 60);
}
BENCHMARK(ReadLargestFont)->Unit(benchmark::kMillisecond);

// How many of the bytes given are line ends and how many blanks: each byte
// looked at once. With SSE2, the x86-64 baseline, 16 bytes at a time, written
// out so that the figure does not depend on whether the optimiser vectorises
// a loop (GCC 12 does at -O3, not at -O2). Each byte's comparisons are summed
// in 8-bit lanes, 255 blocks at most, then added up with psadbw: fewer
// instructions than a movemask and a population count per block, which the
// baseline has no instruction for.
struct ByteCounts {
    std::size_t lineEnds = 0;
    std::size_t blanks = 0;
};
void CountBytes(const char* bytes, std::size_t size, ByteCounts& counts) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    const auto sum = [&](__m128i lanes) {
        const __m128i halves = _mm_sad_epu8(lanes, zero);
        return static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
               static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    };
    while (size - i >= 16) {
        __m128i lineEnds = zero;
        __m128i blanks = zero;
        const std::size_t blocks = std::min<std::size_t>((size - i) / 16, 255);
        for (std::size_t block = 0; block < blocks; ++block, i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            lineEnds = _mm_sub_epi8(lineEnds, _mm_cmpeq_epi8(b, lineEnd));
            blanks = _mm_sub_epi8(blanks, _mm_cmpeq_epi8(b, blank));
        }
        counts.lineEnds += sum(lineEnds);
        counts.blanks += sum(blanks);
    }
#endif
    for (; i < size; ++i) {
        counts.lineEnds += bytes[i] == '\n';
        counts.blanks += bytes[i] == ' ';
    }
}

// Reads the font in chunks of `chunk` bytes through the bounded reader and
// looks at each byte once, for a line end or a blank.
void CountFontBytes(benchmark::State& run, std::size_t chunk) {
    Program program(60, 255);
    const std::string path = program.fontPath();
    std::vector<char> buffer(chunk);
    for (auto _ : run) {
        files::FileReader reader;
        reader.open(path, TextFile::kMaxFileSize);
        ByteCounts counts;
        for (std::size_t got = 0; (got = reader.read(buffer.data(), buffer.size())) > 0;)
            CountBytes(buffer.data(), got, counts);
        reader.close();
        if (counts.lineEnds != 2 + 255 * 60) run.SkipWithError("the font was not read whole");
        benchmark::DoNotOptimize(counts);
    }
    run.SetBytesProcessed(run.iterations() * 255 * 61 * 60);
}

// The floor of reading that font as the editor reads it: in chunks of the
// editor's size, each byte looked at once.
void FloorFontPass(benchmark::State& run) {
    CountFontBytes(run, TextFile::kReadSize);
}
BENCHMARK(FloorFontPass)->Unit(benchmark::kMillisecond);

// The same in the fewest calls that pay here: 256 KiB chunks, the fastest of
// 16 KiB to 1 MiB in this loop, where the buffer stays in memory between
// runs. It is a lower bound for any reader, and below FloorFontPass. The
// editor keeps its small chunks all the same: it reads the font once, in a
// fresh process, where each new page of a larger buffer costs more than the
// calls it saves (docs/startup.md).
void FloorFontAnyRead(benchmark::State& run) {
    CountFontBytes(run, 256 * 1024);
}
BENCHMARK(FloorFontAnyRead)->Unit(benchmark::kMillisecond);

void DrawSpriteSheet(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    for (auto _ : run) {
        form->Draw_Input_Sprites();
        form->Img_Input.takeChanged();
    }
}
BENCHMARK(DrawSpriteSheet)->Unit(benchmark::kMicrosecond);

// The floor of the sheet: the same sprites copied to the same places.
void FloorSheetCopy(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    const EditorState& s = program.state();
    const auto blocks = ReadyBlocks(s);
    std::vector<Colour> pixels(320 * 224);
    for (auto _ : run) {
        std::int64_t x = 0;
        std::int64_t y = 0;
        for (int n = 1; n <= s.Last_Char - s.First_Char + 1; ++n) {
            if (x >= 320) {
                x = 0;
                y += s.Spr_Height;
            }
            CopyBlock(pixels.data(), 320, x, y, blocks[static_cast<std::size_t>(n)], s.Spr_Width,
                      s.Spr_Height);
            x += s.Spr_Width;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FloorSheetCopy)->Unit(benchmark::kMicrosecond);

void RedrawLevel(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    for (auto _ : run) {
        form->Redraw_Level();
        form->Img_Out.takeChanged();
    }
}
BENCHMARK(RedrawLevel)->Unit(benchmark::kMicrosecond);

// The floor of the map: every cell's sprite copied into a 480 x 384 picture.
void FloorMapCopy(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    const EditorState& s = program.state();
    const auto blocks = ReadyBlocks(s);
    std::vector<Colour> pixels(480 * 384);
    for (auto _ : run) {
        for (int y = 0; y < s.Map_Height; ++y)
            for (int x = 0; x < s.Map_Width; ++x)
                CopyBlock(pixels.data(), 480, x * s.Spr_Width, y * s.Spr_Height,
                          blocks[static_cast<std::size_t>(s.Level_Map.at(y + 1, x + 1))],
                          s.Spr_Width, s.Spr_Height);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FloorMapCopy)->Unit(benchmark::kMicrosecond);

void DrawOneCell(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    int x = 0;
    for (auto _ : run) {
        form->Draw_Sprite_In_Case(65, x, 5, 0);
        form->Img_Out.takeChanged();
        x = (x + 1) % 15;
    }
}
BENCHMARK(DrawOneCell)->Unit(benchmark::kNanosecond);

// The floor of one cell: one sprite copied into the map picture.
void FloorCellCopy(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    const EditorState& s = program.state();
    const auto blocks = ReadyBlocks(s);
    std::vector<Colour> pixels(480 * 384);
    int x = 0;
    for (auto _ : run) {
        CopyBlock(pixels.data(), 480, x * s.Spr_Width, 5 * s.Spr_Height, blocks[65], s.Spr_Width,
                  s.Spr_Height);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
        x = (x + 1) % 15;
    }
}
BENCHMARK(FloorCellCopy)->Unit(benchmark::kNanosecond);

void DragPaintMove(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    form->Img_OutMouseDown(MouseButton::Left, {}, 5, 5);
    int x = 0;
    for (auto _ : run) {
        form->Img_OutMouseMove({}, x, 200);
        form->Img_Out.takeChanged();
        x = (x + 32) % 480;
    }
}
BENCHMARK(DragPaintMove)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
