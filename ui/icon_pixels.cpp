// Build tool: writes the pixels of an image file as bytes, red, green, blue
// and alpha for each pixel, row after row. The window icon is built into the
// editor this way so that start-up reads it without decoding PNG files (see
// desktop_identity.cpp).
//
//   trovik_icon_pixels IMAGE OUTPUT

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGE OUTPUT\n", argv[0]);
        return 2;
    }
    const QImage image =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull() || image.width() != image.height()) {
        std::fprintf(stderr, "%s: not a square image\n", argv[1]);
        return 1;
    }
    QFile output(QString::fromLocal8Bit(argv[2]));
    // Rows of RGBA8888 need no padding: the bytes are the pixels.
    const auto bytes = static_cast<qint64>(image.sizeInBytes());
    if (!output.open(QIODevice::WriteOnly) ||
        output.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes ||
        !output.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
