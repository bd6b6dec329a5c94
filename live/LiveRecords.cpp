/*
 * Reads single values out of the server's dictionaries, without changing them or keeping any
 * state. The other live code goes through these functions so that fallbacks for missing fields are
 * decided in one place. The picture helpers build on `entryType`, and the text pair hands over to
 * the shared helper.
 */
#include "live/LiveRecords.h"

#include "common/Helper.h"

namespace live {

using foundation::Array;
using foundation::Dict;
using foundation::readString;

QString recordId(const Dict& record) {
    return readString(record, QStringLiteral("id"));
}

QString displayName(const Dict& record) {
    const QString roleName = readString(record, QStringLiteral("liverolename"));
    return roleName.isEmpty() ? readString(record, QStringLiteral("nickname")) : roleName;
}

bool isOwnedBy(const Dict& record, const QString& userId) {
    // A record without "uid" reads as empty text, so without the first test an empty user id would
    // own it.
    return !userId.isEmpty() && readString(record, QStringLiteral("uid")) == userId;
}

EntryType entryType(const Dict& entry) {
    switch (foundation::readInteger(entry, QStringLiteral("type"))) {
        case 2:
            return EntryType::Pictures;
        case 3:
            return EntryType::Video;
        case 4:
            return EntryType::Voice;
        default:
            // A missing or unknown type also lands here, so such an entry is shown as text.
            return EntryType::Text;
    }
}

Array entryPictures(const Dict& entry) {
    // For other kinds "body" is a text or an address, not a list of pictures.
    if (entryType(entry) != EntryType::Pictures) return {};
    Array pictures;
    for (const QVariant& picture : foundation::readArray(entry, QStringLiteral("body"))) {
        // Elements that are not dictionaries are dropped, so the result can be shorter than
        // "body"; count these pictures, not the raw array.
        if (foundation::isDict(picture)) pictures.append(picture);
    }
    return pictures;
}

QStringList entryPictureURLs(const Dict& entry) {
    QStringList urls;
    for (const QVariant& picture : entryPictures(entry))
        urls.append(readString(picture.toMap(), QStringLiteral("url")));
    return urls;
}

int pictureCellKind(qsizetype count) {
    if (count <= 0) return 0;
    // For example, 3 pictures give 3, while 4 and 9 both give 4.
    return count >= 4 ? 4 : static_cast<int>(count);
}

double pictureAspect(const Dict& picture) {
    const qint64 width = foundation::readInteger(picture, QStringLiteral("width"));
    const qint64 height = foundation::readInteger(picture, QStringLiteral("height"));
    // Both sides must be positive: this keeps a zero height out of the division. A picture of 800
    // x 400 gives 2.0.
    if (width <= 0 || height <= 0) return 4.0 / 3.0;
    return static_cast<double>(width) / static_cast<double>(height);
}

bool hasAnimatedPoster(const Dict& entry) {
    return readString(entry, QStringLiteral("poster")).endsWith(QStringLiteral("gif"));
}

QString encodeLiveText(const QString& text) {
    return common::Helper::encodeFreeText(text);
}

QString decodeLiveText(const QString& stored) {
    return common::Helper::decodeFromPercentEscapeString(stored);
}

qint64 refreshPeriod(const Dict& detail) {
    return foundation::readInteger(detail, QStringLiteral("refreshtime"));
}

}  // namespace live
