// Map formats for the level tool's tests: each has Tiled itself write a map
// it has read, changed the way a level builder would change it in Tiled's
// window, as TMX or as JSON. `tiled --export-map FORMAT in.tmx out.tmx` runs
// one.
//
// A map being exported is read-only, so each format works on a copy.

function copyOf(map, width) {
    const copy = new TileMap();
    copy.width = width;
    copy.height = map.height;
    copy.tileWidth = map.tileWidth;
    copy.tileHeight = map.tileHeight;
    copy.orientation = map.orientation;
    copy.renderOrder = map.renderOrder;
    copy.setProperties(map.properties());
    for (const tileset of map.tilesets) copy.addTileset(tileset);
    for (let i = 0; i < map.layerCount; ++i) {
        const source = map.layerAt(i);
        const layer = new TileLayer(source.name);
        layer.width = width;
        layer.height = source.height;
        const edit = layer.edit();
        for (let y = 0; y < source.height; ++y)
            for (let x = 0; x < width; ++x) {
                const from = Math.min(x, source.width - 1);
                edit.setTile(x, y, source.tileAt(from, y), source.flagsAt(from, y));
            }
        edit.apply();
        copy.addLayer(layer);
    }
    return copy;
}

function spriteTile(map, sprite) {
    for (const tile of map.tilesets[0].tiles)
        if (tile.property("sprite number") === sprite) return tile;
    throw new Error("no tile for sprite " + sprite);
}

// Each change is registered twice: NAME writes TMX, NAME-json Tiled's JSON.
function register(name, change) {
    for (const target of ["tmx", "json"]) {
        const format = target === "tmx" ? name : name + "-json";
        tiled.registerMapFormat(format, {
            name: "trovik test: " + format,
            extension: target === "tmx" ? "tmx" : "tmj",
            write: function (map, fileName) {
                const copy = copyOf(map, map.width);
                const changed = change(copy) || copy;
                const error = tiled.mapFormat(target).write(changed, fileName);
                return error ? error : undefined;
            },
        });
    }
}

// The tile layer formats of the map's properties.
register("trovik-base64", m => { m.layerDataFormat = TileMap.Base64; });
register("trovik-zlib", m => { m.layerDataFormat = TileMap.Base64Zlib; });
register("trovik-gzip", m => { m.layerDataFormat = TileMap.Base64Gzip; });
register("trovik-xml", m => { m.layerDataFormat = TileMap.XML; });

// Edits: a rectangle filled with the boulder (sprite 9), cells (2, 3) to
// (5, 4); then a fill of (7, 7) to (8, 7) with the diamond (sprite 5) that is
// undone.
register("trovik-fill", m => {
    const layer = m.layerAt(0);
    const boulder = layer.edit();
    for (let y = 3; y <= 4; ++y)
        for (let x = 2; x <= 5; ++x) boulder.setTile(x, y, spriteTile(m, 9));
    boulder.apply();
    const before = [layer.tileAt(7, 7), layer.tileAt(8, 7)];
    const diamond = layer.edit();
    diamond.setTile(7, 7, spriteTile(m, 5));
    diamond.setTile(8, 7, spriteTile(m, 5));
    diamond.apply();
    const undo = layer.edit();
    undo.setTile(7, 7, before[0]);
    undo.setTile(8, 7, before[1]);
    undo.apply();
    m.layerDataFormat = TileMap.Base64Zlib;
});

// What a level cannot be.
register("trovik-flip", m => {
    const layer = m.layerAt(0);
    const edit = layer.edit();
    edit.setTile(4, 2, layer.tileAt(4, 2), Tile.FlippedHorizontally);
    edit.apply();
});
register("trovik-wide", m => copyOf(m, 16));
register("trovik-isometric", m => { m.orientation = TileMap.Isometric; });
register("trovik-no-first", m => { m.removeProperty("first sprite number"); });
register("trovik-erase", m => {
    const edit = m.layerAt(0).edit();
    edit.setTile(6, 1, null);
    edit.apply();
});

// A save that trovik-level refuses, through the level format of trovik.js:
// `tiled --export-map trovik-refused-save in.tmx NAME.txt` saves a copy with
// a flipped cell as NAME.lvl and writes the message that Tiled would show
// for it into NAME.txt (Tiled's --export-map prints no format's message;
// a script's write through another format raises it as an Error).
tiled.registerMapFormat("trovik-refused-save", {
    name: "trovik test: refused save",
    extension: "txt",
    write: function (map, fileName) {
        const copy = copyOf(map, map.width);
        const layer = copy.layerAt(0);
        const edit = layer.edit();
        edit.setTile(4, 2, layer.tileAt(4, 2), Tile.FlippedHorizontally);
        edit.apply();
        let message = "saved";
        try {
            tiled.mapFormat("trovik").write(copy, fileName.replace(/\.txt$/, ".lvl"));
        } catch (error) {
            message = error.message;
        }
        const report = new TextFile(fileName, TextFile.WriteOnly);
        report.write(message);
        report.commit();
    },
});
