#include "media/MediaRouter.h"

#if __has_include("common/Router.h")
#include "common/Router.h"
#define MEDIA_HAS_ROUTER 1
#endif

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

void setRecorder(Recorder recorder) { routes::recorder() = std::move(recorder); }

#ifdef MEDIA_HAS_ROUTER
#define MEDIA_ROUTE(call) common::Router::instance().call
#else
#define MEDIA_ROUTE(call) (void)0
#endif

void videoPreview(const foundation::Dict& target, const QString& type) {
    if (!recorded("videoPreview", {target, type})) MEDIA_ROUTE(videoPreview(target, type));
}

void audioPreview(const foundation::Dict& target, const QString& type) {
    if (!recorded("audioPreview", {target, type})) MEDIA_ROUTE(audioPreview(target, type));
}

}  // namespace media::routes
