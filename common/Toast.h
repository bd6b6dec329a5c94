#pragma once
// Short text toasts over the key window (the progress overlay in text mode), and the toast that
// reports a transport failure. Every toast is also logged.

#include "platform/foundation/HttpClient.h"

#include <QString>

#include <functional>

namespace common {

class Toast {
  public:
    /// How long `showText` keeps a toast on screen, in seconds.
    static constexpr double kDefaultSeconds = 1.5;

    /// Shows a text-only toast for 1.5 s.
    static void showText(const QString& text);
    /// Shows a text-only toast for the given seconds. Each call adds a toast of its own.
    static void showText(const QString& text, double seconds);

    using Presenter = std::function<void(const QString& text, double seconds)>;
    /// Replaces the drawing on the key window (tests read toasts this way); null restores it.
    static void setPresenter(Presenter presenter);
};

/// The toast text of a transport error code; empty for codes that show nothing.
[[nodiscard]] QString networkErrorText(int code);

/// Shows the transport-failure toast for 2 s: "获取数据失败" (-1003), "网络无法连接，请连接后重试"
/// (-1009), "当前网络不稳定" (-1001); other codes show nothing.
void showNetworkErrorToast(const foundation::HttpError& error);

}  // namespace common
