#include "platform/ui/ImageNamed.h"

#include "platform/foundation/Log.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>

#ifndef ZOVELLE_RESOURCE_DIR
#define ZOVELLE_RESOURCE_DIR "resources"
#endif

namespace ui {

namespace {

// A GIF with more frames than this is cut short.
constexpr int kMaxGifFrames = 1000;

struct Store {
    QString directory = QStringLiteral(ZOVELLE_RESOURCE_DIR);
    QHash<QString, QImage> images;
    QHash<QString, std::vector<QImage>> gifs;
    QSet<QString> missing;  // names looked up in vain (and logged)
};

Store& store() {
    static Store instance;
    return instance;
}

// Names are plain file names below images/; anything that could leave that folder is refused.
bool isSafeName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u'/') && !name.contains(u'\\') &&
           !name.split(u'/').contains(QStringLiteral(".."));
}

struct Candidate {
    QString fileName;
    qreal scale;
};

std::vector<Candidate> candidatesFor(const QString& name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QStringLiteral(".png"))) {
        const QString base = name.left(name.size() - 4);
        return {{base + QStringLiteral("@2x.png"), 2},
                {name, 1},
                {base + QStringLiteral("@3x.png"), 3}};
    }
    if (lower.endsWith(QStringLiteral(".jpg")) || lower.endsWith(QStringLiteral(".gif"))) {
        return {{name, 1}};
    }
    return {{name + QStringLiteral("@2x.png"), 2},
            {name + QStringLiteral(".png"), 1},
            {name + QStringLiteral("@3x.png"), 3},
            {name + QStringLiteral(".jpg"), 1},
            {name + QStringLiteral(".gif"), 1}};
}

QString imagePath(const QString& fileName) {
    return store().directory + QStringLiteral("/images/") + fileName;
}

// Remembers a failed look-up under its key and logs the name the first time.
void noteMissing(const QString& key, const QString& name) {
    if (store().missing.contains(key)) return;
    store().missing.insert(key);
    foundation::logLine(QStringLiteral("image not found: ") + name);
}

}  // namespace

void setResourceDirectory(const QString& dir) {
    Store& s = store();
    s.directory = dir;
    s.images.clear();
    s.gifs.clear();
    s.missing.clear();
}

QString resourceDirectory() {
    return store().directory;
}

QImage drawableImage(const QImage& image) {
    const QImage::Format format = image.format();
    if (image.isNull() || format == QImage::Format_RGB32 ||
        format == QImage::Format_ARGB32_Premultiplied) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QImage namedImage(const QString& name) {
    Store& s = store();
    if (const auto it = s.images.constFind(name); it != s.images.constEnd()) return it.value();
    if (s.missing.contains(name)) return {};
    if (isSafeName(name)) {
        for (const Candidate& candidate : candidatesFor(name)) {
            const QString path = imagePath(candidate.fileName);
            if (!QFileInfo(path).isFile()) continue;
            QImageReader reader(path);
            QImage read;
            if (!reader.read(&read)) continue;
            QImage image = drawableImage(read);
            image.setDevicePixelRatio(candidate.scale);
            s.images.insert(name, image);
            return image;
        }
    }
    noteMissing(name, name);
    return {};
}

std::vector<QImage> namedGifFrames(const QString& name) {
    Store& s = store();
    if (const auto it = s.gifs.constFind(name); it != s.gifs.constEnd()) return it.value();
    const QString key = QStringLiteral("gif:") + name;
    if (s.missing.contains(key)) return {};
    std::vector<QImage> frames;
    if (isSafeName(name)) {
        const QString fileName = name.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)
                                     ? name
                                     : name + QStringLiteral(".gif");
        QImageReader reader(imagePath(fileName), "gif");
        while (static_cast<int>(frames.size()) < kMaxGifFrames) {
            QImage frame;
            if (!reader.read(&frame)) break;
            frames.push_back(drawableImage(frame));
        }
    }
    if (frames.empty()) {
        noteMissing(key, name);
        return {};
    }
    s.gifs.insert(name, frames);
    return frames;
}

}  // namespace ui
