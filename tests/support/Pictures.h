#pragma once
// Pictures for the list and photo benchmarks and the servers that send them: each is told apart
// by its seed (its colours and where its shape sits), so that no two rows show the same one.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointF>
#include <QSize>

#include <string>

namespace testing_support {

/// A row's picture of `size` pixels: a plain colour with a white ellipse.
inline QImage rowPicture(int seed, QSize size) {
    const int w = size.width();
    const int h = size.height();
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 47) % 360, 150, 200));
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(w / 4 + seed % (w / 2), h / 2), w * 0.15, h * 0.15);
    painter.end();
    return image;
}

/// A photo-like picture of `size` pixels: a gradient with a light ellipse.
inline QImage photoPicture(int seed, QSize size) {
    const int w = size.width();
    const int h = size.height();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 150, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 110));
    painter.drawEllipse(QPointF(w / 4 + (seed * 53) % (w / 2), h / 2), w * 0.2, h * 0.19);
    painter.end();
    return image;
}

/// The picture's file bytes in `format` ("PNG", "JPG"; quality -1: the format's default).
inline std::string encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes.toStdString();
}

}  // namespace testing_support
