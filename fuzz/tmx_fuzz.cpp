// The level tool's map reader on any bytes, TMX or JSON as their first bytes
// say. It either refuses them with its own message or gives a level; a level
// it gives is exported again in both formats, and each export reads back to
// the same level.

#include "fuzz/fuzz_support.h"
#include "leveltool/program_folder.h"
#include "leveltool/tiled_map_reader.h"
#include "leveltool/tiled_map_writer.h"
#include "leveltool/tool_error.h"

#include <string_view>

using namespace trovik;

namespace {

// One program folder for the whole run, of the sample data.
const leveltool::LoadedFolder& Started() {
    static const leveltool::LoadedFolder* folder = [] {
        fuzz::CopySample("Trovik.ini");
        fuzz::CopySample("Korvane_Sprites.txt");
        return new leveltool::LoadedFolder(fuzz::ProgramFolder());
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const leveltool::LoadedFolder& folder = Started();
    leveltool::ImportedLevel level;
    try {
        level =
            leveltool::ReadTiledMap(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const leveltool::ToolError&) {
        return 0;
    }
    for (const auto format : {leveltool::MapFormat::Tmx, leveltool::MapFormat::Json}) {
        const leveltool::TiledMap exported =
            leveltool::ExportTiledMap(folder, level.sprites, "level-sprites.png", format);
        leveltool::ImportedLevel back;
        try {
            back = leveltool::ReadTiledMap(exported.text);
        } catch (const leveltool::ToolError&) {
            fuzz::Broken("an exported map is refused");
        }
        if (!(back.sprites == level.sprites)) fuzz::Broken("an exported map reads back different");
        if (back.firstSpriteNumber != folder.firstSpriteNumber())
            fuzz::Broken("an exported map loses its first sprite number");
    }
    return 0;
}
