/*
 * Sends each preview request either to the installed recorder or, when there is none, to the
 * application's router.
 */
#include "media/MediaRouter.h"

#include "common/Router.h"

namespace media::routes {

namespace {

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

bool recorded(const char* operation, const QVariantList& arguments) {
    if (!recorder()) return false;
    recorder()(QString::fromLatin1(operation), arguments);
    return true;
}

}  // namespace

void setRecorder(Recorder recorder) {
    // The parameter hides the function of the same name, so the qualified call is needed to reach
    // the stored recorder.
    routes::recorder() = std::move(recorder);
}

void videoPreview(const foundation::Dict& target, const QString& type) {
    if (!recorded("videoPreview", {target, type}))
        common::Router::instance().videoPreview(target, type);
}

void audioPreview(const foundation::Dict& target, const QString& type) {
    if (!recorded("audioPreview", {target, type}))
        common::Router::instance().audioPreview(target, type);
}

}  // namespace media::routes
