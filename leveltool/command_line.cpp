/*
 * Turns the arguments of trovik-level into one command and runs it. Parse feeds a copy of the
 * arguments to GNU getopt_long and gathers an Invocation, and Validate checks which options and
 * files go with which command. Run then loads the program folder, and CheckOutputs refuses any
 * output that would overwrite an input. Only after that does Run hand the call to the command's
 * function. A UsageError from any of these steps gives two lines on messages and kExitUsage, and
 * any other failure gives one line and kExitRefused.
 */
#include "leveltool/command_line.h"

#include "core/failure/failure.h"
#include "files/paths.h"
#include "files/save_target.h"
#include "leveltool/png.h"
#include "leveltool/thumbnail.h"
#include "leveltool/tool_error.h"
#include "leveltool/tool_files.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <optional>

#ifndef TROVIK_VERSION
// Pasted into the --version line by string-literal concatenation, so it must be a string literal.
#define TROVIK_VERSION "unknown"
#endif

namespace trovik::leveltool {

namespace {

// Goes to `out`, the standard-output text, on --help; it is not written to messages.
const char kUsage[] =
    "Usage: trovik-level check  [--folder DIR] [--strict] LEVEL...\n"
    "       trovik-level render [--folder DIR] [--scale N] LEVEL -o OUT.png\n"
    "       trovik-level sheet  [--folder DIR] [--scale N] -o OUT.png\n"
    "       trovik-level export [--folder DIR] LEVEL -o OUT.tmx\n"
    "       trovik-level import [--folder DIR] MAP -o LEVEL\n"
    "       trovik-level thumbnail [--folder DIR] --size N LEVEL OUT.png\n"
    "Check, draw and convert level files of the trovik level editor, reading and\n"
    "drawing them exactly as the editor does. No display is needed.\n"
    "\n"
    "Commands:\n"
    "  check   read each level as Load Map does; one line per fault, as\n"
    "          FILE:LINE:FIELD: what is wrong, the field's text, the editor's message\n"
    "          (a folder: every *.lvl below it, in the byte order of their paths)\n"
    "  render  the map as the editor shows it after Load Map, as a PNG (480 x 384)\n"
    "  sheet   the sprite sheet as the editor draws it, as a PNG (320 x 224)\n"
    "  export  a Tiled map and, beside it, OUT-sprites.png, its tileset: TMX, or\n"
    "          Tiled's JSON format for OUT.tmj or OUT.json\n"
    "  import  a Tiled map, TMX or JSON, back to a level file, byte for byte as\n"
    "          Save Map writes it\n"
    "  thumbnail  the map picture scaled down to at most N pixels a side, in grey,\n"
    "          for file managers; LEVEL may be a file:// URI\n"
    "\n"
    "Files:\n"
    "  -             as LEVEL or MAP, the standard input; as -o, the standard\n"
    "                output (render, sheet, import: export writes two files)\n"
    "  -o FILE       replaced whole or not at all; a pipe or a device (/dev/stdout)\n"
    "                is written as it is. Refused: an output that is an input, and\n"
    "                one whose ending names another format (render -o x.tmx)\n"
    "\n"
    "Options:\n"
    "  --folder DIR  the program folder whose Trovik.ini and sprite font are read;\n"
    "                by default the user's ($XDG_DATA_HOME/trovik or\n"
    "                ~/.local/share/trovik), else the installed one\n"
    "                (<prefix>/lib/trovik), else the folder of trovik-level itself\n"
    "  --scale N     enlarge every pixel to N x N pixels, 1 to 32 (default 1)\n"
    "  --size N      thumbnail: the longest side at most N pixels (never enlarged)\n"
    "  --strict      check: a sprite number outside the font is a fault, not a warning\n"
    "  -o, --output FILE  the file to write\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "Options go anywhere, before or after the command, as --name=VALUE, --name VALUE\n"
    "or -oFILE; long names may be shortened while they stay unique; -- ends them.\n"
    "\n"
    "Exit status: 0 done (check: every level reads); 1 a level, map or file was\n"
    "refused or could not be read or written; 2 the command line is wrong, or -o\n"
    "is refused as above.\n";

// Starts at 256 so that no long-only option's code can equal a short option's character, or the 1,
// '?' and ':' that getopt_long returns for operands and errors.
enum : int { kFolderOption = 256, kScaleOption, kSizeOption, kStrictOption, kVersionOption };
using LongOption = struct option;
// The all-null entry ends the table for getopt_long; RefusedOption skips it by its null name.
const LongOption kLongOptions[] = {
    {"folder", required_argument, nullptr, kFolderOption},
    {"help", no_argument, nullptr, 'h'},
    {"output", required_argument, nullptr, 'o'},
    {"scale", required_argument, nullptr, kScaleOption},
    {"size", required_argument, nullptr, kSizeOption},
    {"strict", no_argument, nullptr, kStrictOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};
// "-": operands come back in their place (as option 1) whatever
// POSIXLY_CORRECT says, so options may follow them; ":": a missing value is
// told from an unknown option.
const char kShortOptions[] = "-:ho:";

// Raised while parsing, validating or checking outputs, and caught only in Run, where it becomes
// exit status kExitUsage.
struct UsageError {
    std::string message;
};

// The first operand becomes `command` and the rest go to `files` in their order. An empty optional
// means the option was not given, which is how a second occurrence is found and refused.
struct Invocation {
    std::string command;
    std::vector<std::string> files;
    std::optional<std::string> folder;
    std::optional<std::string> output;
    std::optional<int> scale;
    std::optional<int> size;
    bool strict = false;
    bool help = false;
    bool version = false;
};

// from_chars must use up the whole text: "3x" stops early, "+3" and "" fail, and an out-of-range
// number gives an error code. Any of these, or a value outside 1 to kMaxScale such as "0", is
// refused.
int ParseScale(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > kMaxScale)
        throw UsageError{"--scale takes a whole number from 1 to " + std::to_string(kMaxScale) +
                         ", not '" + text + "'"};
    return value;
}

// Same test as ParseScale but with no upper bound. "99999999999" overflows int, so from_chars
// reports an error and the size is refused.
int ParseSize(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
        throw UsageError{"--size takes a whole number of pixels, at least 1, not '" + text + "'"};
    return value;
}

// The name an option is given by in messages.
std::string OptionName(int option) {
    // Every code not listed, 'o' included, is named "-o".
    switch (option) {
    case kFolderOption:
        return "--folder";
    case kScaleOption:
        return "--scale";
    case kSizeOption:
        return "--size";
    case kStrictOption:
        return "--strict";
    case kVersionOption:
        return "--version";
    case 'h':
        return "--help";
    default:
        return "-o";
    }
}

// An option getopt_long did not know: unknown, ambiguous, or given a value it
// takes none of.
std::string RefusedOption(const std::string& given, int option) {
    // A nonzero optopt is either an unknown short letter, or the code of a long option that was
    // given "=value" although it takes none ("--strict=x" gives "--strict takes no value"). A zero
    // optopt means the long name matched nothing or more than one option. The value is cut off and
    // the name is compared as a prefix of each long name: "--s" matches --scale, --size and
    // --strict, so it is reported as ambiguous.
    if (option != 0 && given.starts_with("--")) return OptionName(option) + " takes no value";
    if (option != 0) return "unknown option '-" + std::string(1, static_cast<char>(option)) + "'";
    const std::string name = given.substr(0, given.find('='));
    std::string matches;
    for (const LongOption& o : kLongOptions)
        if (o.name && name.size() > 2 && std::string_view(o.name).starts_with(name.substr(2)))
            matches += (matches.empty() ? "" : ", ") + std::string("--") + o.name;
    if (matches.find(',') != std::string::npos)
        return "option '" + name + "' is ambiguous (" + matches + ")";
    return "unknown option '" + given + "'";
}

// GNU getopt_long: options anywhere, "--" ending them, "-" an operand,
// "--name=value", "--name value", "-oFILE", "-o FILE" and unique prefixes of
// the long names.
Invocation Parse(const std::vector<std::string>& arguments) {
    // getopt_long needs writable char* strings with the program name at index 0, so the arguments
    // are copied into strings this function owns. argv ends in nullptr, as main's does.
    std::vector<std::string> copies{"trovik-level"};
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    // A second -o or --folder is refused rather than replacing the first. An empty value such as
    // "--folder=" is also refused.
    const auto once = [](std::optional<std::string>& slot, int option, const char* given) {
        if (slot) throw UsageError{OptionName(option) + " is given twice"};
        if (given[0] == '\0') throw UsageError{OptionName(option) + " needs a value"};
        slot = given;
    };
    Invocation call;
    // The first operand is taken as the command wherever it stands, so "--folder d check x" gives
    // command "check" and file "x".
    const auto operand = [&](const char* text) {
        if (call.command.empty())
            call.command = text;
        else
            call.files.emplace_back(text);
    };
    // Setting optind to 0 makes GNU getopt reinitialise its hidden state too, so a scan that an
    // earlier call left halfway through a throw does not leak into this one.
    optind = 0; // a fresh scan, as each call of Run is
    opterr = 0; // the messages are ours
    for (;;) {
        const int option = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        // Because operands come back as code 1, -1 arrives only at the end of the arguments or at
        // "--".
        if (option == -1) break;
        switch (option) {
        case 1: // an operand, in its place among the options
            operand(optarg);
            break;
        case 'h':
            call.help = true;
            break;
        case kVersionOption:
            call.version = true;
            break;
        case kStrictOption:
            call.strict = true;
            break;
        case kFolderOption:
            once(call.folder, option, optarg);
            break;
        case 'o':
            once(call.output, option, optarg);
            break;
        case kScaleOption:
            // The repeat is tested before the value is parsed, so a second --scale is refused as
            // given twice even when its value is valid.
            if (call.scale) throw UsageError{"--scale is given twice"};
            call.scale = ParseScale(optarg);
            break;
        case kSizeOption:
            if (call.size) throw UsageError{"--size is given twice"};
            call.size = ParseSize(optarg);
            break;
        // optopt holds the option whose value is missing, such as a final "-o".
        case ':':
            throw UsageError{OptionName(optopt) + " needs a value"};
        default:
            // This covers '?'. argv[optind - 1] is the argument getopt_long has just stepped past,
            // which RefusedOption quotes.
            throw UsageError{RefusedOption(argv[static_cast<std::size_t>(optind - 1)], optopt)};
        }
    }
    // What follows "--" is taken as operands whatever it looks like, so "-- -x" makes "-x" a file,
    // or the command if none was given yet.
    for (int i = optind; i < argc; ++i) // after "--"
        operand(argv[static_cast<std::size_t>(i)]);
    return call;
}

// Endings that name a format. Any other ending, or none, is taken as the
// user's own name: a level file may have any name.
struct KnownFormat {
    // Compared with a lowered name, so the ending itself must be lower case.
    std::string_view ending; // lower case
    std::string_view what;
};
// The first entry whose ending the name has decides the outcome; entries are checked in this
// order.
constexpr KnownFormat kKnownFormats[] = {
    {".png", "a PNG picture"},  {".tmx", "a Tiled map (TMX)"}, {".tmj", "a Tiled map (JSON)"},
    {".json", "a JSON file"},   {".tsx", "a Tiled tileset"},   {".tsj", "a Tiled tileset"},
    {".lvl", "a level file"},   {".jpg", "a JPEG picture"},    {".jpeg", "a JPEG picture"},
    {".gif", "a GIF picture"},  {".bmp", "a BMP picture"},     {".webp", "a WebP picture"},
    {".svg", "an SVG picture"}, {".tif", "a TIFF picture"},    {".tiff", "a TIFF picture"},
    {".xml", "an XML file"},
};

// Lowers ASCII letters only; every other byte, UTF-8 included, is kept as it is.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// Refuses an output whose name announces a format the command does not write.
void CheckOutputName(const std::string& command, const std::string& output) {
    // Only the commands listed here are checked. For example, render -o x.TMX is lowered to
    // "x.tmx", whose ".tmx" is not among render's endings, so it is refused. A name with no known
    // ending, such as level.dat for import, passes, and check and thumbnail are never looked at.
    struct Writes {
        std::string_view command;
        std::vector<std::string_view> endings;
        std::string_view what;
    };
    static const Writes kWrites[] = {
        {"render", {".png"}, "a PNG picture (.png)"},
        {"sheet", {".png"}, "a PNG picture (.png)"},
        {"export", {".tmx", ".tmj", ".json"}, "a Tiled map (.tmx, or .tmj or .json for JSON)"},
        {"import", {".lvl"}, "a level file (.lvl, or a name of your own)"},
    };
    const std::string name = Lowered(files::SplitPath(std::string_view(output)).second);
    for (const Writes& writes : kWrites) {
        if (writes.command != command) continue;
        for (const KnownFormat& format : kKnownFormats) {
            if (!name.ends_with(format.ending)) continue;
            if (std::find(writes.endings.begin(), writes.endings.end(), format.ending) !=
                writes.endings.end())
                return;
            throw UsageError{"-o " + output + " names " + std::string(format.what) + ", but " +
                             command + " writes " + std::string(writes.what)};
        }
    }
}

// The order of the tests decides which message a wrong line gets. "render --strict" is told about
// --strict, not about its missing -o.
void Validate(const Invocation& call) {
    const std::string& c = call.command;
    if (c.empty()) throw UsageError{"no command given"};
    if (c != "check" && c != "render" && c != "sheet" && c != "export" && c != "import" &&
        c != "thumbnail")
        throw UsageError{"unknown command '" + c + "'"};
    if (call.strict && c != "check") throw UsageError{"--strict is for check only"};
    if (call.scale && c != "render" && c != "sheet")
        throw UsageError{"--scale is for render and sheet only"};
    if (call.size && c != "thumbnail") throw UsageError{"--size is for thumbnail only"};
    if (c == "thumbnail") {
        // As a thumbnailer's Exec line gives them: the input, then the output.
        if (call.output) throw UsageError{"thumbnail takes its output after the level, not -o"};
        if (!call.size) throw UsageError{"thumbnail needs --size and the longest side in pixels"};
        if (call.files.size() != 2)
            throw UsageError{"thumbnail takes a level and the PNG to write, not " +
                             std::to_string(call.files.size()) + " files"};
        // Both checks are made on the text alone, before any file is looked at.
        if (call.files[1].ends_with('/')) throw UsageError{"the output names a folder, not a file"};
    } else if (c == "check") {
        if (call.output) throw UsageError{"check writes no file; -o is not for check"};
        if (call.files.empty()) throw UsageError{"check needs at least one level file"};
    } else {
        if (!call.output) throw UsageError{c + " needs -o and the file to write"};
        // sheet draws the folder's font and reads no level; every other command here takes exactly
        // one file.
        const std::size_t wanted = c == "sheet" ? 0 : 1;
        if (call.files.size() != wanted)
            throw UsageError{
                c + (wanted == 0 ? " takes no file but -o's"
                                 : " takes one " + std::string(c == "import" ? "map" : "level") +
                                       " file, not " + std::to_string(call.files.size()))};
        if (call.output->ends_with('/')) throw UsageError{"-o names a folder, not a file"};
        // export writes a second file beside the map, so the standard stream cannot be its target.
        if (c == "export" && *call.output == kStandardStream)
            throw UsageError{"export writes two files, a map and its tileset picture; the "
                             "standard output (-o -) cannot take them: name the map's file"};
        CheckOutputName(c, *call.output);
    }
    for (const std::string& file : call.files)
        if (file.empty()) throw UsageError{"an empty file name"};
    // "check - -" would read the standard input twice; the second read would find it used up.
    if (std::count(call.files.begin(), call.files.end(), kStandardStream) > 1)
        throw UsageError{"the standard input (-) can be read only once"};
}

// What a command reads, as messages name it.
struct Input {
    std::string what;
    std::string path;
};

// Refuses an output that is one of the files the command reads, under any
// name: writing it would lose the input. Only the program folder, read by
// now, tells which font is read.
void CheckOutputs(const Invocation& call, const LoadedFolder& folder) {
    // A thumbnail's output comes after its level, as a thumbnailer gives them.
    const bool thumbnail = call.command == "thumbnail";
    // check writes nothing, so there is nothing to compare.
    if (!call.output && !thumbnail) return;
    const std::string& output = thumbnail ? call.files[1] : *call.output;
    std::vector<Input> inputs;
    if (thumbnail)
        inputs.push_back({"the level", LocalPath(call.files[0])});
    else
        for (const std::string& file : call.files)
            inputs.push_back({call.command == "import" ? "the map" : "the level", file});
    // The configuration and the font count as inputs too, so -o pointing at the folder's
    // Trovik.ini is refused.
    inputs.push_back({"the configuration", folder.configurationPath()});
    inputs.push_back({"the sprite font", folder.fontPath()});

    const std::string shownOutput = thumbnail                   ? "the thumbnail " + output
                                    : output == kStandardStream ? "-o - (the standard output)"
                                                                : "-o " + output;
    std::vector<std::pair<std::string, std::string>> outputs{{shownOutput, output}};
    if (call.command == "export") {
        // A pipe or device cannot have a tileset picture placed beside it.
        if (IsStream(output))
            throw UsageError{"export writes two files, a map and its tileset picture; -o " +
                             output + " is no plain file: name the map's file"};
        const std::string picture = TilesetImagePath(output);
        outputs.emplace_back("the tileset picture " + picture, picture);
        // Where each would land, made yet or not: a link at the picture's
        // name may lead to the map that the export is about to make.
        files::SaveLanding map, image;
        // The two landings are compared only when both could be found (a return of 0). This
        // catches a link at the picture's name that leads to the map.
        if (files::FindSaveLanding(output, map) == 0 &&
            files::FindSaveLanding(picture, image) == 0 && map.sameFile(image))
            throw UsageError{"-o " + output + " and its tileset picture " + picture +
                             " are the same file"};
    }
    for (const auto& [shown, path] : outputs) {
        // An output with no identity is not compared against anything.
        const std::optional<FileIdentity> written = OutputIdentity(path);
        if (!written) continue;
        for (const Input& input : inputs) {
            // Files are compared by identity rather than by name, so another spelling of the same
            // path, or a link to it, is caught.
            if (InputIdentity(input.path) == written)
                throw UsageError{shown + " is the same file as " + input.what + " " +
                                 ShownInputName(input.path) + ", which it would replace"};
        }
    }
}

} // namespace

// Returns the exit status. Text meant for the standard output goes into `out` and diagnostics go
// to `messages`, one line at a time.
int Run(const std::vector<std::string>& arguments, std::string& out, Messages& messages,
        const FolderSearch& search) {
    const auto refuse = [&](const UsageError& error) {
        messages.line("trovik-level: " + error.message);
        messages.line("Try 'trovik-level --help' for more information.");
        return kExitUsage;
    };
    Invocation call;
    try {
        call = Parse(arguments);
        // Help and version are answered before Validate, so "--help" with an unknown command still
        // prints help; a parse error, though, is still refused. If both are given, help wins.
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
        return refuse(error);
    }

    try {
        // The folder is loaded before CheckOutputs, because only the loaded folder knows the
        // configuration and font paths to protect. A UsageError raised from here on is answered in
        // the same way as one from Parse.
        const LoadedFolder folder(call.folder ? *call.folder : DefaultProgramFolder(search));
        CheckOutputs(call, folder);
        // Validate has already refused --scale for any command but render and sheet, so the
        // default of 1 applies only where no scale was given.
        const int scale = call.scale.value_or(1);
        const std::string& c = call.command;
        if (c == "check") return CheckLevels(folder, call.files, call.strict, messages);
        if (c == "render")
            return RenderLevel(folder, call.files[0], scale, *call.output, out, messages);
        if (c == "sheet") return RenderSheet(folder, scale, *call.output, out);
        if (c == "export") return ExportLevel(folder, call.files[0], *call.output, messages);
        if (c == "thumbnail")
            return MakeThumbnail(folder, call.files[0], *call.size, call.files[1], messages);
        // Validate allows six commands and five are handled above, so only import can reach this
        // line.
        return ImportLevel(folder, call.files[0], *call.output, out);
    } catch (const UsageError& error) {
        return refuse(error);
    } catch (const ToolError& error) {
        messages.line(std::string("trovik-level: ") + error.what());
    } catch (const Failure& failure) {
        // The commands put every failure of the editor in words of their
        // own; one that slips through still ends the command cleanly.
        messages.line("trovik-level: " + ToUtf8(MessageBoxText(failure.message())));
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, which it derives from; otherwise the generic handler would
        // report it.
        messages.line("trovik-level: out of memory");
    } catch (const std::exception& error) {
        // Nothing the commands raise gets here; should anything, it ends
        // the command with one line, not the program with an abort.
        messages.line(std::string("trovik-level: ") + error.what());
    }
    // Every failure caught above, other than a UsageError, ends with kExitRefused.
    return kExitRefused;
}

} // namespace trovik::leveltool
