#pragma once
// The picture of a movie player: draws the latest video frame inside its bounds as its content
// mode places it (aspect fit unless set), under whatever transform the view carries. Made and
// kept by its player; the page places it in its layout.

#include "platform/ui/View.h"

#include <QImage>

namespace av {

class MoviePlayerView : public ui::View {
  public:
    MoviePlayerView();

    /// Shows a new frame; a null image clears the picture.
    void setFrameImage(const QImage& image);
    [[nodiscard]] const QImage& frameImage() const { return frame_; }
    /// Frames shown since the view was made.
    [[nodiscard]] int framesShown() const { return framesShown_; }

    void draw(QPainter& painter, const QRectF& rect) override;
    /// A new frame marks the view for display.
    [[nodiscard]] bool marksDisplayChanges() const override { return true; }
    UI_CLASS_NAME(MoviePlayerView)

  private:
    QImage frame_;
    int framesShown_ = 0;
};

}  // namespace av
