#pragma once
// The article page's web content: the web view under the status bar strip, the loading overlay
// (an animated picture that fades out once a load starts), the progress bar along its top, the
// header laid into the scroll view's top inset (title and source line; the page lays the
// video's poster under them), the body's measured height, the list of the body's pictures and
// the tap that opens one of them, and the plain web page the article becomes once the reader
// follows a link (no header, no picture taps, no inset).
//
// Held by NewsDetailViewController, which is its host; the part is its web view's delegate.

#include "platform/foundation/Dict.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/web/WebView.h"

#include <QString>

#include <memory>
#include <vector>

namespace ui {
class ImageView;
class Label;
class TapGestureRecognizer;
}  // namespace ui

namespace news {

enum class DetailKind;

/// The header's measures for a title at a screen width: the title's height h and the height of
/// the whole header laid above the body, which starts below the source line (and below the
/// poster for a video) whatever the number of the title's lines.
struct HeaderMetrics {
    double titleHeight = 0;
    int headerHeight = 0;
};
[[nodiscard]] HeaderMetrics headerMetrics(const QString& title, bool hasVideo, double screenWidth);

/// The source line under the title: "<date>  <copyfrom>", or "<date>  Zovelle" without a source.
[[nodiscard]] QString sourceLine(const foundation::Dict& data);

/// What the web content asks of its page.
class ArticleWebContentHost {
  public:
    virtual ~ArticleWebContentHost() = default;
    /// What the header shows: the article or tip-off once it came, else what the page was
    /// opened with.
    [[nodiscard]] virtual const foundation::Dict& record() const = 0;
    /// False once the page has left its navigation stack: late steps change nothing then.
    [[nodiscard]] virtual bool acceptsAnswers() const = 0;
    /// Whether a navigation of the web view may go on (the application's bridge links never do).
    virtual bool shouldStartLoad(const ui::WebNavigation& navigation) = 0;
    /// The header was laid out; a video's poster goes at `posterTop` in the scroll view.
    virtual void headerLaidOut(double posterTop) = 0;
    /// The article's body was laid out `bodyHeight` high (the related list may go under it).
    virtual void bodyLaidOut(double bodyHeight) = 0;
    /// The reader followed a link: the article is a plain web page from now on.
    virtual void becamePlainPage() = 0;
    /// A picture of the body was tapped: the page shows `pictures` ({"img": source} each) from
    /// the one at `number`.
    virtual void showPictures(const foundation::Array& pictures, int number) = 0;
};

class ArticleWebContent : public ui::WebViewDelegate,
                          public ui::GestureRecognizerDelegate,
                          public std::enable_shared_from_this<ArticleWebContent> {
  public:
    ArticleWebContent(std::weak_ptr<ArticleWebContentHost> host, DetailKind kind);
    ~ArticleWebContent() override;

    /// Builds the web view (and the strip above it) in `pageView` with what the page's kind
    /// shows while loading: an article or tip-off the overlay and progress (a tip-off also its
    /// picture tap), a web page besides them the application in its user agent.
    void build(ui::View& pageView);
    [[nodiscard]] const std::shared_ptr<ui::WebView>& webView() const { return webView_; }

    /// Shows the body of an article or tip-off (its "content"); an article's pictures take taps
    /// unless the body holds an embedded frame, and none do when it holds an audio.
    void showBody(const foundation::Dict& content);
    /// Whether the reader followed a link and the article became a plain web page.
    [[nodiscard]] bool followingLinks() const { return followingLinks_; }
    /// Whether a tap on a picture of the body opens it (never again on a plain web page).
    void setPictureTapsEnabled(bool enabled);
    /// Stops the web view and lets go of the page's hooks in it.
    void teardown();

    /// The picture list of the body from the script's answer ("src;src;..."): the sources in
    /// order, empty ones left out.
    [[nodiscard]] static std::vector<QString> pictureSources(const QString& scriptResult);

    [[nodiscard]] const std::shared_ptr<ui::View>& overView() const { return overView_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& detailLabel() const { return detail_; }
    [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& pictureTap() const {
        return singleTap_;
    }
    [[nodiscard]] const foundation::Array& pictures() const { return imagesArray_; }
    /// Whether the first load has finished (later loads are the reader's links).
    [[nodiscard]] bool firstLoadDone() const { return isFirst_; }
    [[nodiscard]] int headerHeight() const { return headerHeight_; }
    /// A tap at a point of the body (y = 0 at its top): the picture there opens, if any.
    void handleSingleTap(const QPointF& documentPoint);
    [[nodiscard]] bool acceptsAnswers() const;

    // Web view delegate ---------------------------------------------------------------------------
    bool shouldStartLoad(ui::WebView& webView, const ui::WebNavigation& navigation) override;
    void didStartLoad(ui::WebView& webView) override;
    void didFinishLoad(ui::WebView& webView) override;
    void didFailLoad(ui::WebView& webView, const QString& error) override;

    // Gesture recognizer delegate -----------------------------------------------------------------
    /// Rows, pictures and buttons take their own touches.
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;
    bool shouldRecognizeSimultaneouslyWith(ui::GestureRecognizer&,
                                           ui::GestureRecognizer&) override {
        return true;
    }

  private:
    void initOverView();
    void addProgress();
    void setProgress(double progress);
    void addHeader();
    void addPictureTap();
    void buildPictureList();
    void turnIntoPlainPage();
    [[nodiscard]] double fittingHeight();

    std::weak_ptr<ArticleWebContentHost> host_;
    const DetailKind kind_;

    std::shared_ptr<ui::WebView> webView_;
    std::shared_ptr<ui::View> overView_;
    std::shared_ptr<ui::ImageView> gifImageView_;
    std::shared_ptr<ui::View> progressView_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::Label> detail_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    foundation::Array imagesArray_;      // {"img": source} per picture of the body
    std::vector<QString> imageSources_;  // the same sources, for matching a tapped picture

    bool isFirst_ = false;
    bool isAudio_ = false;
    bool followingLinks_ = false;  // the reader followed a link inside the article
    int headerHeight_ = 0;
};

}  // namespace news
