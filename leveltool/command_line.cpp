#include "leveltool/command_line.h"

#include "core/failure/failure.h"
#include "leveltool/png.h"
#include "leveltool/tool_error.h"

#include <charconv>
#include <optional>

#ifndef TROVIK_VERSION
#define TROVIK_VERSION "unknown"
#endif

namespace trovik::leveltool {

namespace {

const char kUsage[] =
    "Usage: trovik-level check  [--folder DIR] [--strict] LEVEL...\n"
    "       trovik-level render [--folder DIR] [--scale N] LEVEL -o OUT.png\n"
    "       trovik-level sheet  [--folder DIR] [--scale N] -o OUT.png\n"
    "       trovik-level export [--folder DIR] LEVEL -o OUT.tmx\n"
    "       trovik-level import [--folder DIR] IN.tmx -o LEVEL\n"
    "Check, draw and convert level files of the trovik level editor, reading and\n"
    "drawing them exactly as the editor does. No display is needed.\n"
    "\n"
    "Commands:\n"
    "  check   read each level as Load Map does; one line per fault, as\n"
    "          FILE:LINE:FIELD: what is wrong, the field's text, the editor's message\n"
    "  render  the map as the editor shows it after Load Map, as a PNG (480 x 384)\n"
    "  sheet   the sprite sheet as the editor draws it, as a PNG (320 x 224)\n"
    "  export  a Tiled map (TMX) and, beside it, OUT-sprites.png, its tileset\n"
    "  import  a Tiled map back to a level file, byte for byte as Save Map writes it\n"
    "\n"
    "Options:\n"
    "  --folder DIR  the program folder whose Trovik.ini and sprite font are read;\n"
    "                by default the user's ($XDG_DATA_HOME/trovik or\n"
    "                ~/.local/share/trovik), else the installed one\n"
    "                (<prefix>/lib/trovik), else the folder of trovik-level itself\n"
    "  --scale N     enlarge every pixel to N x N pixels, 1 to 32 (default 1)\n"
    "  --strict      check: a sprite number outside the font is a fault, not a warning\n"
    "  -o FILE       the file to write, replaced whole or not at all\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 done (check: every level reads); 1 a level, map or file was\n"
    "refused or could not be read or written; 2 the command line is wrong.\n";

struct UsageError {
    std::string message;
};

struct Invocation {
    std::string command;
    std::vector<std::string> files;
    std::optional<std::string> folder;
    std::optional<std::string> output;
    std::optional<int> scale;
    bool strict = false;
    bool help = false;
    bool version = false;
};

int ParseScale(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kMaxScale)
        throw UsageError{"--scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                         ", not '" + text + "'"};
    return value;
}

Invocation Parse(const std::vector<std::string>& arguments) {
    Invocation call;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--name=value" or "--name value"
        const auto value = [&](const std::string& name, const std::string& inline_) -> std::string {
            if (!inline_.empty() || argument.find('=') != std::string::npos) return inline_;
            if (i + 1 >= arguments.size()) throw UsageError{name + " needs a value"};
            return arguments[++i];
        };
        const auto once = [](std::optional<std::string>& slot, const std::string& name,
                             std::string given) {
            if (slot) throw UsageError{name + " is given twice"};
            if (given.empty()) throw UsageError{name + " needs a value"};
            slot = std::move(given);
        };
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            if (call.command.empty())
                call.command = argument;
            else
                call.files.push_back(argument);
            continue;
        }
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const std::string inline_ = equals == std::string::npos ? "" : argument.substr(equals + 1);
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            call.help = true;
        } else if (argument == "--version") {
            call.version = true;
        } else if (argument == "--strict") {
            call.strict = true;
        } else if (name == "--folder") {
            once(call.folder, name, value(name, inline_));
        } else if (argument == "-o" || name == "--output") {
            once(call.output, name, value(name, inline_));
        } else if (argument.starts_with("-o")) {
            once(call.output, "-o", argument.substr(2));
        } else if (name == "--scale") {
            if (call.scale) throw UsageError{"--scale is given twice"};
            call.scale = ParseScale(value(name, inline_));
        } else {
            throw UsageError{"unknown option '" + argument + "'"};
        }
    }
    return call;
}

void Validate(const Invocation& call) {
    const std::string& c = call.command;
    if (c.empty()) throw UsageError{"no command given"};
    if (c != "check" && c != "render" && c != "sheet" && c != "export" && c != "import")
        throw UsageError{"unknown command '" + c + "'"};
    if (call.strict && c != "check") throw UsageError{"--strict is for check only"};
    if (call.scale && c != "render" && c != "sheet")
        throw UsageError{"--scale is for render and sheet only"};
    if (c == "check") {
        if (call.output) throw UsageError{"check writes no file; -o is not for check"};
        if (call.files.empty()) throw UsageError{"check needs at least one level file"};
    } else {
        if (!call.output) throw UsageError{c + " needs -o and the file to write"};
        const std::size_t wanted = c == "sheet" ? 0 : 1;
        if (call.files.size() != wanted)
            throw UsageError{
                c + (wanted == 0 ? " takes no file but -o's"
                                 : " takes one " + std::string(c == "import" ? "map" : "level") +
                                       " file, not " + std::to_string(call.files.size()))};
        if (call.output->ends_with('/')) throw UsageError{"-o names a folder, not a file"};
    }
    for (const std::string& file : call.files)
        if (file.empty()) throw UsageError{"an empty file name"};
}

} // namespace

int Run(const std::vector<std::string>& arguments, std::string& out, Messages& messages,
        const FolderSearch& search) {
    Invocation call;
    try {
        call = Parse(arguments);
        if (call.help) {
            out += kUsage;
            return kExitDone;
        }
        if (call.version) {
            out += "trovik-level " TROVIK_VERSION "\n";
            return kExitDone;
        }
        Validate(call);
    } catch (const UsageError& error) {
        messages.line("trovik-level: " + error.message);
        messages.line("Try 'trovik-level --help' for more information.");
        return kExitUsage;
    }

    try {
        const LoadedFolder folder(call.folder ? *call.folder : DefaultProgramFolder(search));
        const int scale = call.scale.value_or(1);
        const std::string& c = call.command;
        if (c == "check") return CheckLevels(folder, call.files, call.strict, messages);
        if (c == "render") return RenderLevel(folder, call.files[0], scale, *call.output, messages);
        if (c == "sheet") return RenderSheet(folder, scale, *call.output);
        if (c == "export")
            return ExportLevel(folder, call.files[0], *call.output, messages,
                               MapFormatOfName(*call.output));
        return ImportLevel(folder, call.files[0], *call.output);
    } catch (const ToolError& error) {
        messages.line(std::string("trovik-level: ") + error.what());
    } catch (const Failure& failure) {
        // The commands put every failure of the editor in words of their
        // own; one that slips through still ends the command cleanly.
        messages.line("trovik-level: " + ToUtf8(MessageBoxText(failure.message())));
    } catch (const std::bad_alloc&) {
        messages.line("trovik-level: out of memory");
    }
    return kExitRefused;
}

} // namespace trovik::leveltool
