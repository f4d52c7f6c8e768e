// trovik.js: level files of the trovik level editor (*.lvl) as a map format
// of Tiled 1.8 (as in Debian 12). Opening and saving run trovik-level, so
// that the level is read, drawn and written by the editor's own code: Open
// exports the level to a Tiled map and reads that, Save writes the map and
// imports it, byte for byte as the editor's Save Map writes the level.
//
// Enable it by linking it into Tiled's extensions folder:
//   ln -s /usr/share/trovik/tiled/trovik.js ~/.config/tiled/extensions/
//
// trovik-level is found on PATH. It reads the configuration and the sprite
// font from its default program folder (see trovik-level(1)); to name
// another, start Tiled with TROVIK_TILED_FOLDER set to it.
//
// Tiled's own temporary maps go to a scratch folder that is removed after
// each use; the tileset image of an opened level stays in the user's cache
// ($XDG_CACHE_HOME/trovik/tiled, else ~/.cache/trovik/tiled), named by its
// contents, because Tiled keeps loading it from there while the map is
// open.

"use strict";

const TOOL = "trovik-level";

function environment(name) {
    const process = new Process();
    try {
        return process.getEnv(name);
    } finally {
        process.close();
    }
}

// Runs a program to its end: its standard output, or an Error with its
// message when it cannot start or exits with a status other than 0.
function run(program, args) {
    const process = new Process();
    try {
        const status = process.exec(program, args, false);
        if (status === 0) return process.readStdOut();
        const message = process.readStdErr().trim();
        if (status === -1 && !message)
            throw new Error("cannot run " + program + "; is it installed, and on PATH?");
        throw new Error(message || program + " ended with the exit status " + status);
    } finally {
        process.close();
    }
}

// trovik-level's arguments: the command, the program folder if one is named,
// the options, then the file, after "--" so that no file name is an option.
function tool(command, options, file) {
    const folder = environment("TROVIK_TILED_FOLDER");
    run(TOOL, [command].concat(folder ? ["--folder", folder] : [], options, ["--", file]));
}

function cacheFolder() {
    const cache = environment("XDG_CACHE_HOME");
    const base = cache && cache.startsWith("/") ? cache : environment("HOME") + "/.cache";
    const folder = base + "/trovik/tiled";
    if (!File.makePath(folder)) throw new Error("cannot make the folder " + folder);
    return folder;
}

// A new folder of its own, inside `parent` so that its files move to the
// cache by renaming; `work` gets its path and it is removed afterwards.
function withScratchFolder(parent, work) {
    const folder = run("mktemp", ["-d", "-p", parent, "scratch.XXXXXXXXXX"]).replace(/\n$/, "");
    try {
        return work(folder);
    } finally {
        File.remove(folder);
    }
}

// 64-bit FNV-1a of the bytes, as 16 hexadecimal digits: 32-bit halves, so
// that every product stays exact in a double. By hand: Tiled's script API
// has no hash function.
function digest(bytes) {
    let high = 0xcbf29ce4;
    let low = 0x84222325;
    for (let i = 0; i < bytes.length; ++i) {
        low = (low ^ bytes[i]) >>> 0;
        const product = low * 0x1b3;
        high = (high * 0x1b3 + low * 0x100 + Math.floor(product / 0x100000000)) % 0x100000000;
        low = product % 0x100000000;
    }
    const hex = n => ("0000000" + n.toString(16)).slice(-8);
    return hex(high) + hex(low);
}

function readText(path) {
    const file = new TextFile(path, TextFile.ReadOnly);
    try {
        return file.readAll();
    } finally {
        file.close();
    }
}

function writeText(path, text) {
    const file = new TextFile(path, TextFile.WriteOnly);
    file.write(text);
    file.commit();
}

// Moves the tileset image that export wrote beside the map into the cache,
// where it keeps its name for good, and points the map at it.
function keepTilesetImage(cache, folder, map) {
    const image = new BinaryFile(folder + "/level-sprites.png", BinaryFile.ReadOnly);
    const name = "sprites-" + digest(new Uint8Array(image.readAll())) + ".png";
    image.close();
    // Another Tiled may have put the same image there a moment ago.
    if (!File.exists(cache + "/" + name)) {
        try {
            File.move(folder + "/level-sprites.png", cache + "/" + name, false);
        } catch (error) {
            if (!File.exists(cache + "/" + name)) throw error;
        }
    }
    const text = readText(map);
    const source = 'source="level-sprites.png"';
    if (text.indexOf(source) < 0) throw new Error(TOOL + " exported a map without its tileset image");
    writeText(map, text.replace(source, 'source="../' + name + '"'));
}

tiled.registerMapFormat("trovik", {
    // Tiled shows it as "Trovik level (*.lvl)".
    name: "Trovik level",
    extension: "lvl",

    read: function (fileName) {
        const cache = cacheFolder();
        return withScratchFolder(cache, folder => {
            const map = folder + "/level.tmx";
            tool("export", ["-o", map], fileName);
            keepTilesetImage(cache, folder, map);
            return tiled.mapFormat("tmx").read(map);
        });
    },

    // A string is Tiled's message that the save failed; the level is then
    // as it was, since import replaces it whole or not at all.
    write: function (map, fileName) {
        try {
            return withScratchFolder(cacheFolder(), folder => {
                const tmx = folder + "/level.tmx";
                const error = tiled.mapFormat("tmx").write(map, tmx);
                if (error) return error;
                tool("import", ["-o", fileName], tmx);
                return undefined;
            });
        } catch (error) {
            return error.message;
        }
    },
});
