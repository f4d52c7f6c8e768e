// Speed of the editor's drawing and reading work, without any window:
// reading the largest font the store holds, drawing the sprite sheet,
// redrawing the whole map, and one move of a drag that paints a cell.

#include "core/controls.h"
#include "core/editor_state.h"
#include "core/form.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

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
        std::string pattern = std::filesystem::temp_directory_path().string() + "/trovik-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        folder_ = pattern;
        std::ofstream(folder_ + "/Trovik.ini") << "Wall\n65\nSand\n66\nFirst\n41\nFont\nfont.txt\n";
        std::ofstream font(folder_ + "/font.txt");
        font << "' benchmark font\n" << size << "," << size << ",1," << count << "\n";
        for (int code = 1; code <= count; ++code)
            for (int line = 1; line <= size; ++line) {
                for (int column = 1; column <= size; ++column) font << (((column * line + code) % 3) ? '#' : ' ');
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

private:
    std::string folder_;
    std::unique_ptr<EditorState> state_;
    NoDialog open_, save_;
};

void ReadLargestFont(benchmark::State& run) {
    Program program(60, 255);
    auto form = program.start();
    for (auto _ : run) {
        program.state().Sprites = SpriteStore();
        form->Open_Korvane_Font();
        benchmark::DoNotOptimize(program.state().Sprites);
    }
    run.SetBytesProcessed(run.iterations() * 255 * 61 * 60);
}
BENCHMARK(ReadLargestFont)->Unit(benchmark::kMillisecond);

void DrawSpriteSheet(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    for (auto _ : run) {
        form->Draw_Input_Sprites();
        form->Img_Input.takeChanged();
    }
}
BENCHMARK(DrawSpriteSheet)->Unit(benchmark::kMicrosecond);

void RedrawLevel(benchmark::State& run) {
    Program program(32, 70);
    auto form = program.start();
    for (auto _ : run) {
        form->Redraw_Level();
        form->Img_Out.takeChanged();
    }
}
BENCHMARK(RedrawLevel)->Unit(benchmark::kMicrosecond);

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
