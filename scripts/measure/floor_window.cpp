// The floor any Qt 6 widget program pays: a window of the editor's size with
// three buttons and a 480 x 384 image, and nothing else.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(514, 705);
    window.move(180, 131);
    QImage image(480, 384, QImage::Format_RGB32);
    image.fill(Qt::black);
    auto* picture = new QLabel(&window);
    picture->setPixmap(QPixmap::fromImage(image));
    picture->setGeometry(16, 16, 480, 384);
    const char* captions[] = {"Save Map", "Load Map", "Base Level"};
    for (int i = 0; i < 3; ++i)
        (new QPushButton(QString::fromLatin1(captions[i]), &window))
            ->setGeometry(16, 462 + 26 * i, 120, 21);
    window.show();
    return application.exec();
}
