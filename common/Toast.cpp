/*
 * Sends each toast to the log and then to one outlet: the installed presenter if there is one,
 * otherwise an overlay on the key window. Transport errors join the same path once
 * networkErrorText has turned their code into a text.
 */
#include "common/Toast.h"

#include "platform/foundation/Log.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"

namespace common {

namespace {

// Starts as an empty std::function, which tests false, so showText draws on the window until
// setPresenter stores a callable one.
Toast::Presenter& presenter() {
    static Toast::Presenter instance;
    return instance;
}

constexpr double kNetworkErrorSeconds = 2.0;

}  // namespace

void Toast::showText(const QString& text) {
    showText(text, kDefaultSeconds);
}

void Toast::showText(const QString& text, double seconds) {
    foundation::logLine(QStringLiteral("toast: %1").arg(text));
    if (presenter()) {
        presenter()(text, seconds);
        return;
    }
    ui::Window* window = ui::Window::keyWindow();
    // Without a key window the toast is dropped, though it is already logged.
    if (window == nullptr) return;
    const auto overlay =
        ui::ProgressOverlay::showOn(*window, ui::ProgressOverlay::Mode::Text, text, true);
    overlay->hide(true, seconds);
}

void Toast::setPresenter(Presenter newPresenter) {
    presenter() = std::move(newPresenter);
}

QString networkErrorText(int code) {
    switch (code) {
        case foundation::NetworkError::kCannotFindHost:
            return QStringLiteral("获取数据失败");
        case foundation::NetworkError::kNotConnectedToInternet:
            return QStringLiteral("网络无法连接，请连接后重试");
        case foundation::NetworkError::kTimedOut:
            return QStringLiteral("当前网络不稳定");
        default:
            // The empty string tells showNetworkErrorToast to stay silent.
            return {};
    }
}

void showNetworkErrorToast(const foundation::HttpError& error) {
    const QString text = networkErrorText(error.code);
    if (!text.isEmpty()) Toast::showText(text, kNetworkErrorSeconds);
}

}  // namespace common
