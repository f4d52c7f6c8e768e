#pragma once

// Small helpers shared by the level file tests: maps built by hand, level
// file text built from hand-written lines, and the message of a failure.

#include "core/failure/failure.h"
#include "core/state/editor_state.h"
#include "tests/support/test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace trovik::test {

// An editor as start-up leaves the map: 15 x 12 cells.
inline void SizeMap(Editor& e) {
    e.s().Map_Width = LevelMap::kColumns;
    e.s().Map_Height = LevelMap::kRows;
}

inline LevelMap Filled(std::int32_t value) {
    LevelMap map;
    for (int row = 1; row <= LevelMap::kRows; ++row)
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            map.at(row, column) = value;
    return map;
}

// A wall border around sand.
inline LevelMap WalledSand(std::int32_t wall, std::int32_t sand) {
    LevelMap map = Filled(sand);
    for (int column = 1; column <= LevelMap::kColumns; ++column) {
        map.at(1, column) = wall;
        map.at(LevelMap::kRows, column) = wall;
    }
    for (int row = 1; row <= LevelMap::kRows; ++row) {
        map.at(row, 1) = wall;
        map.at(row, LevelMap::kColumns) = wall;
    }
    return map;
}

// No two cells alike, so a partly loaded map always shows.
inline LevelMap Numbered() {
    LevelMap map;
    for (int row = 1; row <= LevelMap::kRows; ++row)
        for (int column = 1; column <= LevelMap::kColumns; ++column)
            map.at(row, column) = 1000 + row * 100 + column;
    return map;
}

inline std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// A line of fifteen fields: the first, thirteen copies of `inner`, the last.
inline std::string Row(const std::string& first, const std::string& inner,
                       const std::string& last) {
    return first + Repeat(inner, 13) + last;
}

// The lines joined, each followed by `end`.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const auto& line : lines)
        text += line + end;
    return text;
}

// Twelve lines: an edge line, ten middle lines, an edge line.
inline std::vector<std::string> Framed(const std::string& edge, const std::string& middle) {
    std::vector<std::string> lines{edge};
    for (int i = 0; i < 10; ++i)
        lines.push_back(middle);
    lines.push_back(edge);
    return lines;
}

inline Text NotAnInteger(const Text& text) {
    return u"''" + text + u"'' n'est pas une valeur entière valide";
}

} // namespace trovik::test
