/*
 * Backs the fuzz targets with one scratch folder and one reused editor state. ProgramFolder makes
 * the folder on first call and arranges its removal at exit; the file helpers write or copy into
 * it. FreshState destroys and rebuilds a single heap block in place, so every Editor and
 * resetState get a value-initialized state at the same address that form keeps using.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace trovik::fuzz {

namespace {

EditorState& FreshState() {
    static EditorState* const state = new EditorState;
    // The old state is destroyed before the new one is built over it, so even the first call tears
    // down the state just made.
    state->~EditorState();
    return *new (state) EditorState();
}

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ProgramFolder(), ignored);
}

} // namespace

const std::string& ProgramFolder() {
    static const std::string folder = [] {
        std::string pattern =
            std::filesystem::temp_directory_path().string() + "/trovik-fuzz-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, so pattern then holds the folder's path.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        return pattern;
    }();
    static const bool removeAtExit = (std::atexit(RemoveFolder), true);
    (void)removeAtExit;
    return folder;
}

std::string InFolder(const std::string& name) {
    return ProgramFolder() + "/" + name;
}

Text TextInFolder(const std::string& name) {
    return FromUtf8(InFolder(name));
}

void WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(InFolder(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + name);
}

void WriteFile(const std::string& name, const std::string& bytes) {
    WriteFile(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void CopySample(const std::string& name) {
    std::filesystem::copy_file(std::string(TROVIK_DATA_DIR) + "/" + name, InFolder(name),
                               std::filesystem::copy_options::overwrite_existing);
}

// state is declared before form, so it is ready when form binds to it.
Editor::Editor() : state(FreshState()), form(state, TextInFolder("trovik"), openList, saveMap) {}

void Editor::resetState() {
    FreshState();
}

void Broken(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

} // namespace trovik::fuzz
