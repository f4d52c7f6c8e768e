/*
 * Drives the editor's form without a window. The constructor runs FormCreate and turns its Failure
 * into a ToolError that names the configuration or the font, depending on how far start-up got.
 * Reading and saving work by setting a file name, either Map_File directly or the `next` name of a
 * GivenName dialog, and then calling the form's handler. Load failures come back as a LoadFailure
 * built from form_.Read_Place and the failure's message. All of these calls share the one
 * EditorState held in state_.
 */
#include "leveltool/headless_editor.h"

#include "core/failure.h"
#include "leveltool/tool_error.h"

#include <algorithm>

namespace trovik::leveltool {

namespace {

// The editor takes its program folder from the path of its program file.
Text ProgramFileIn(std::string folder) {
    // Strips trailing slashes but keeps a lone "/": "/a//" gives "/a/trovik-level", and both "/"
    // and "" give "/trovik-level".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/") folder += '/';
    return FromUtf8(folder + "trovik-level");
}

std::string ShownMessage(const Failure& failure) {
    return ToUtf8(MessageBoxText(failure.message()));
}

} // namespace

// Confirms once: with `next` empty it cancels, and after a confirmation `next` is cleared, so the
// following Execute cancels.
bool GivenName::Execute() {
    if (next.empty()) return false;
    FileName = next;
    next.clear();
    return true;
}

HeadlessEditor::HeadlessEditor(const std::string& programFolder)
    : state_(std::make_unique<EditorState>()),
      form_(*state_, ProgramFileIn(programFolder), openList_, saveMap_) {
    try {
        form_.FormCreate();
    } catch (const Failure& failure) {
        // The configuration reader fills the hidden fields only once it has
        // read the whole file; until then the failure is the configuration's.
        if (form_.Edit_First_Sprite_Number.revision() == 0)
            throw ToolError("cannot read the configuration " + ToUtf8(state_->Ini_File) + ": " +
                            ShownMessage(failure));
        throw ToolError("cannot read the sprite font " + ToUtf8(state_->Font_File) + ": " +
                        ShownMessage(failure));
    }
}

std::optional<LoadFailure> HeadlessEditor::readLevel(const std::string& path) {
    // Sets Map_File and calls the reader directly, bypassing the open dialog that loadMap goes
    // through.
    state_->Map_File = FromUtf8(path);
    try {
        form_.Open_Map_Level();
    } catch (const Failure& failure) {
        // Read_Place is read after the throw, so it holds where the reader stopped.
        return LoadFailure{form_.Read_Place, failure.message()};
    }
    return std::nullopt;
}

std::optional<LoadFailure> HeadlessEditor::loadMap(const std::string& path) {
    openList_.next = FromUtf8(path);
    try {
        form_.Butt_Load_MapClick();
    } catch (const Failure& failure) {
        return LoadFailure{form_.Read_Place, failure.message()};
    }
    return std::nullopt;
}

void HeadlessEditor::saveMap(const std::string& path) {
    saveMap_.next = FromUtf8(path);
    form_.Butt_Save_MapClick();
}

std::int32_t HeadlessEditor::firstSpriteNumber() const {
    // Parses the hidden field's text that start-up filled in.
    return StrToInt(form_.Edit_First_Sprite_Number.text());
}

// The font reader fills the store from the first code to the last, as far as
// the store's 255 codes reach.
std::int32_t HeadlessEditor::firstFontSprite() const {
    // The range is clamped to codes 1 through SpriteStore::kCodes.
    return std::max(state_->First_Char, 1);
}

std::int32_t HeadlessEditor::lastFontSprite() const {
    return std::min(state_->Last_Char, SpriteStore::kCodes);
}

// Uses the same wording as the LevelReadFailure version, built here from a LoadFailure's place and
// message.
std::string DescribeLoadFailure(const std::string& file, const LoadFailure& failure) {
    const LevelReadPlace& place = failure.place;
    const std::string message = ToUtf8(MessageBoxText(failure.message));
    if (place.row == 0) return file + ": cannot read the file: " + message;
    const std::string line = std::to_string(place.row);
    if (place.column == 0) return file + ":" + line + ": cannot read the line: " + message;
    const std::string field = std::to_string(place.column);
    std::string what;
    if (place.lineEnded && place.column == 1)
        what = "the line holds no \" : \"; a level line is 15 fields, each followed by \" : \"";
    else if (place.lineEnded)
        what = "the line ends after " + std::to_string(place.column - 1) +
               " fields; a level line is 15 fields, each followed by \" : \"";
    else if (place.field.empty())
        what = "the field is empty";
    else
        what = "the field holds no number the editor reads";
    return file + ":" + line + ":" + field + ": " + what + ": \"" + ToUtf8(place.field) +
           "\": " + message;
}

} // namespace trovik::leveltool
