#pragma once
// The screens of other subsystems that the news pages open, in one place: each call goes to the
// application's router. Tests replace the router to see what was opened.

#include "platform/foundation/Dict.h"

#include <QString>
#include <QVariantList>

#include <functional>

namespace news::routes {

void newsDetail(const foundation::Dict& target, const QString& type);
void picturePreview(const foundation::Dict& answer, const QString& type);
void videoPreview(const foundation::Dict& target, const QString& type);
void liveDetailPreview(const QString& liveID, const QString& imageURL,
                       const foundation::Dict& shareData);
void searchPreview(const QString& keyword);
void loginPreview();
void showShakeView(const QString& rockid);
void showNoStartShakeView(const QString& type, const QString& timeStamp);

/// Sends every call to `recorder` (operation name and arguments) instead of the router; tests
/// see this way what a page opened. Null restores the router.
using Recorder = std::function<void(const QString& operation, const QVariantList& arguments)>;
void setRecorder(Recorder recorder);

}  // namespace news::routes
