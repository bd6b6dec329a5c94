#pragma once
// Every notification name the application posts or observes, in one place. Pages post and
// observe these constants, never a literal; a subsystem that needs a new name adds it here. The
// text of each name is what the pages have always used (some are misspelt on purpose: they are
// the names peers and stored code rely on).

#include <QString>

namespace common::notifications {

// The user and the session ------------------------------------------------------------------------
/// The stored user changed (a login, a logout, a new role); the "me" tab re-reads it.
inline const QString kRefreshMyView = QStringLiteral("RefreshMyView");
/// The user's nickname changed.
inline const QString kRefreshMyName = QStringLiteral("RefreshMyName");
/// The login page restarts its drifting background.
inline const QString kChangeLoginMotion = QStringLiteral("ChangeLoginMotion");
/// The login page's background froze; its second mark shows.
inline const QString kLoginMotionChangeStatus = QStringLiteral("LoginMotionChangeStatus");
/// The login page closed.
inline const QString kLoginDismiss = QStringLiteral("loginDismiss");

// Navigation and chrome -------------------------------------------------------------------------
/// "0" / "1": switches the swipe-back drag of the navigation stacks.
inline const QString kIsGesture = QStringLiteral("IsGesture");
/// The news tab's channel list changed.
inline const QString kChangeTopList = QStringLiteral("ChangeTopList");
/// The news tab hides its search bar.
inline const QString kHiddenSearch = QStringLiteral("HiddenSearch");
/// The bottom bar hides or shows.
inline const QString kBottomBarHider = QStringLiteral("BottomBarHider");
/// The player page hides its bars and buttons.
inline const QString kHideBarAndButton = QStringLiteral("HideBarAndButton");
/// A paged header scrolled (object: the offset as a number).
inline const QString kSegmentScrollDown = QStringLiteral("segmentScrollDown");
inline const QString kSegmentScrollUp = QStringLiteral("segmentScrollUp");
inline const QString kSegmentScrollStop = QStringLiteral("segmentScrollStop");
/// The sort button of a list was tapped.
inline const QString kSortBtnClick = QStringLiteral("sortBtnClick");
/// The launch advertisement's detail was asked for.
inline const QString kShowLaunchAdDetail = QStringLiteral("BBShowLaunchAdDetailNotification");

// Lists and content ---------------------------------------------------------------------------
/// A list reloads from its offline copy.
inline const QString kLocalFresh = QStringLiteral("localFresh");
/// The live tab reloads its events.
inline const QString kRefreshMainLiveData = QStringLiteral("refreshMainLiveData");
/// A live event's entries reload.
inline const QString kRefreshMediaData = QStringLiteral("refreshMediaData");
/// A picture was picked for an entry or a tip-off.
inline const QString kImageSlected = QStringLiteral("imageSlected");
/// A video was recorded or picked for upload.
inline const QString kVideoMediaUoload = QStringLiteral("VideoMediaUoload");
inline const QString kAddVideo = QStringLiteral("AddVideo");
inline const QString kAddColumn = QStringLiteral("AddColumn");
inline const QString kVideoPreview = QStringLiteral("VideoPreview");
/// The tip-off tab shows its alert.
inline const QString kShowBreakNewsAlert = QStringLiteral("ShowBreakNewsAlert");
/// The prefix of the comment count notifications: "ChangeComments_" + the content kind
/// ("photo", "article", "video", "audio"); the object is the new count as text.
inline const QString kChangeCommentsPrefix = QStringLiteral("ChangeComments_");
/// The kinds of content whose comment count a notification carries.
enum class CommentCount { Article, Photo, Video, Audio };
/// The name of the comment count notification of a kind: "ChangeComments_article" and so on.
[[nodiscard]] inline QString changeComments(CommentCount kind) {
    switch (kind) {
        case CommentCount::Article:
            return kChangeCommentsPrefix + QStringLiteral("article");
        case CommentCount::Photo:
            return kChangeCommentsPrefix + QStringLiteral("photo");
        case CommentCount::Video:
            return kChangeCommentsPrefix + QStringLiteral("video");
        case CommentCount::Audio:
            return kChangeCommentsPrefix + QStringLiteral("audio");
    }
    return {};
}

// Players and live TV -------------------------------------------------------------------------
/// The live-TV heartbeat stops.
inline const QString kCancelTimer = QStringLiteral("cancelTimer");
/// The live-TV heartbeat starts.
inline const QString kStartTimer = QStringLiteral("startTimer");
/// The live-TV stream's token is renewed.
inline const QString kResetToken = QStringLiteral("resetToken");
/// The embedded player stops playback.
inline const QString kPauseKDS = QStringLiteral("PauseKDS");
/// A video finished; "VideoEnd_" + an id names the one of a list.
inline const QString kVideoEnd = QStringLiteral("VideoEnd");
inline const QString kVideoEndPrefix = QStringLiteral("VideoEnd_");

// Activities and payments -----------------------------------------------------------------------
/// A lottery draw was added to the shake activity.
inline const QString kAddLuckDraw = QStringLiteral("addLuckDraw");
inline const QString kRefreshShakeView = QStringLiteral("refreshShakeView");
inline const QString kBackShakeViewToRootView = QStringLiteral("backShakeViewToRootView");
/// A payment went through: the in-app browser shows the order's result page.
inline const QString kRefreshScanURLtype = QStringLiteral("refreshScanURLtype");

}  // namespace common::notifications
