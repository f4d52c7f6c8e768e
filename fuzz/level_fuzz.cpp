// Load Map on any file, through the command as the window runs it. A load
// that fails leaves the map and its picture as they were; a map that loaded
// is saved, and the saved file loads back into the same map.

#include "core/failure/failure.h"
#include "fuzz/fuzz_support.h"

#include <vector>

using namespace trovik;

namespace {

// Runs one event handler as the window does; true when no failure escaped.
template <class Handler> bool Run(Handler handler) {
    try {
        handler();
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// One editor for the whole run, started on the sample data: reading the
// sample font for every input would cost more than the input itself.
fuzz::Editor& Started() {
    static fuzz::Editor* editor = [] {
        fuzz::CopySample("Trovik.ini");
        fuzz::CopySample("Korvane_Sprites.txt");
        auto* e = new fuzz::Editor;
        e->form.FormCreate();
        return e;
    }();
    return *editor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Editor& e = Started();
    TForm1& f = e.form;
    EditorState& s = e.s();
    // Every input starts from the base level. Its picture is left as the last
    // input drew it: redrawing costs more than reading, and no reader looks at it.
    static const LevelMap base = s.Level_Map;
    s.Level_Map = base;
    s.Map_File.clear();

    fuzz::WriteFile("level.txt", data, size);
    e.openList.answer = fuzz::TextInFolder("level.txt");
    const LevelMap before = s.Level_Map;
    // Kept between inputs, so that the copy reuses its memory.
    static std::vector<Colour> pictureBefore;
    pictureBefore = f.Img_Out.pixels();
    if (!Run([&] { f.Butt_Load_MapClick(); })) {
        if (!(s.Level_Map == before)) fuzz::Broken("a failed load changed the map");
        if (f.Img_Out.pixels() != pictureBefore) fuzz::Broken("a failed load changed the picture");
        return 0;
    }

    const LevelMap loaded = s.Level_Map;
    e.saveMap.answer = fuzz::TextInFolder("saved.txt");
    if (!Run([&] { f.Butt_Save_MapClick(); })) fuzz::Broken("saving a loaded map failed");
    s.Level_Map = base;
    e.openList.answer = fuzz::TextInFolder("saved.txt");
    if (!Run([&] { f.Butt_Load_MapClick(); })) fuzz::Broken("a saved map does not load");
    if (!(s.Level_Map == loaded)) fuzz::Broken("a saved map loads back different");
    return 0;
}
