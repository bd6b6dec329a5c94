/*
 * Each opening function first offers its call to one process-wide recorder and forwards it to the
 * shared router only when none is set. A recorder gets the function's own name and the arguments
 * in declaration order, and the call then goes no further.
 */
#include "news/NewsRouter.h"

#include "common/Router.h"

namespace news::routes {

namespace {

// Built on first use and empty at the start, so calls reach the router until setRecorder has been
// called.
Recorder& recorder() {
    static Recorder instance;
    return instance;
}

// True when a test took the call.
bool recorded(const char* operation, const QVariantList& arguments) {
    // An empty std::function tests false; calling it would throw std::bad_function_call.
    if (!recorder()) return false;
    recorder()(QString::fromLatin1(operation), arguments);
    return true;
}

}  // namespace

void setRecorder(Recorder recorder) {
    // The qualified name is needed because the parameter hides the accessor of the same name.
    routes::recorder() = std::move(recorder);
}

#define NEWS_ROUTE(call) common::Router::instance().call

void newsDetail(const foundation::Dict& target, const QString& type) {
    if (!recorded("newsDetail", {target, type})) NEWS_ROUTE(newsDetail(target, type));
}
void picturePreview(const foundation::Dict& answer, const QString& type) {
    if (!recorded("picturePreview", {answer, type})) NEWS_ROUTE(picturePreview(answer, type));
}
void videoPreview(const foundation::Dict& target, const QString& type) {
    if (!recorded("videoPreview", {target, type})) NEWS_ROUTE(videoPreview(target, type));
}
void liveDetailPreview(const QString& liveID, const QString& imageURL,
                       const foundation::Dict& shareData) {
    if (!recorded("liveDetailPreview", {liveID, imageURL, shareData}))
        NEWS_ROUTE(liveDetailPreview(liveID, imageURL, shareData));
}
void searchPreview(const QString& keyword) {
    if (!recorded("searchPreview", {keyword})) NEWS_ROUTE(searchPreview(keyword));
}
void loginPreview() {
    if (!recorded("loginPreview", {})) NEWS_ROUTE(loginPreview());
}
void showShakeView(const QString& rockid) {
    if (!recorded("showShakeView", {rockid})) NEWS_ROUTE(showShakeView(rockid));
}
void showNoStartShakeView(const QString& type, const QString& timeStamp) {
    if (!recorded("showNoStartShakeView", {type, timeStamp}))
        NEWS_ROUTE(showNoStartShakeView(type, timeStamp));
}

}  // namespace news::routes
