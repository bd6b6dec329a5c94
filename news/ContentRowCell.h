#pragma once
// A plain row of a content list for the related list and the search results: a thumbnail with
// title, column, date and like count; a gallery's title over three photos; an advertisement's
// banner; a photo story's cover; a video strip's title. All texts are plain text. Owned by its
// table, reused under the identifier of its layout.

#include "platform/foundation/Dict.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <vector>

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace news {

class ContentRowCell : public ui::TableViewCell {
  public:
    enum class Layout { Item, Gallery, Banner, Cover, Strip };

    /// The layout that shows an item of a type.
    [[nodiscard]] static Layout layoutForType(const QString& type);
    /// The reuse identifier of a layout.
    [[nodiscard]] static QString identifierFor(Layout layout);

    ContentRowCell(Layout layout, double width);

    /// Fills the row from a ContentItem; pictures load with their placeholders.
    void configure(const foundation::Dict& item);

    [[nodiscard]] Layout layout() const { return layout_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& title() const { return title_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& date() const { return date_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& column() const { return column_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& commentNumber() const { return commentNumber_; }
    [[nodiscard]] const std::shared_ptr<ui::Label>& tipsLabel() const { return tipsLabel_; }
    [[nodiscard]] const std::shared_ptr<ui::ImageView>& videoImage() const { return videoImage_; }
    [[nodiscard]] const std::vector<std::shared_ptr<ui::ImageView>>& pictures() const {
        return pictures_;
    }
    UI_CLASS_NAME(ContentRowCell)

  private:
    void loadPicture(const std::shared_ptr<ui::ImageView>& view, const QString& url,
                     const QString& placeholder);

    Layout layout_;
    double width_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::Label> date_;
    std::shared_ptr<ui::Label> column_;
    std::shared_ptr<ui::Label> commentNumber_;
    std::shared_ptr<ui::Label> tipsLabel_;
    std::shared_ptr<ui::ImageView> videoImage_;
    std::vector<std::shared_ptr<ui::ImageView>> pictures_;
};

}  // namespace news
