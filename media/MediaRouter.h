#pragma once
// The screens of other subsystems that the watch-TV tab opens, in one place: each call goes to
// the application's router. Tests replace the router to see what was opened.

#include "platform/foundation/Dict.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace media::routes {

void videoPreview(const foundation::Dict& target, const QString& type);
void audioPreview(const foundation::Dict& target, const QString& type);

/// Sends every call to `recorder` (operation name and arguments) instead of the router. Null
/// restores the router.
using Recorder = std::function<void(const QString& operation, const QVariantList& arguments)>;
void setRecorder(Recorder recorder);

}  // namespace media::routes
