#pragma once
// The full-screen photo browser. Made by its factory from a gallery record and pushed by the
// router (type "list"); owned by the navigation stack it is pushed on. For now it shows the
// gallery's title and how many photos it holds; paging, zooming and the bottom bar come with the
// components subsystem.

#include "platform/foundation/Dict.h"
#include "platform/ui/ViewController.h"

#include <QString>

#include <memory>

namespace components {

class PhotoBrowerViewController : public ui::ViewController {
public:
    /// Use `createWithData`.
    PhotoBrowerViewController(const foundation::Dict& data, const QString& title, const QString& type,
                              const QString& status);

    /// A browser on a gallery record (the "data" of an article): its photos are the record's
    /// "gallery"; the title is shown above them; type "list" for a gallery, status "0" or "1".
    [[nodiscard]] static std::shared_ptr<PhotoBrowerViewController> createWithData(const foundation::Dict& data,
                                                                                  const QString& title,
                                                                                  const QString& type,
                                                                                  const QString& status);

    void viewDidLoad() override;

    /// The photo shown first; callers set it before the page shows.
    void setCurrentPage(int page) { currentPage_ = page; }
    [[nodiscard]] int currentPage() const { return currentPage_; }

    [[nodiscard]] const foundation::Dict& record() const { return record_; }
    [[nodiscard]] const foundation::Array& photoArray() const { return photoArray_; }
    [[nodiscard]] const QString& galleryTitle() const { return galleryTitle_; }
    [[nodiscard]] const QString& type() const { return type_; }
    [[nodiscard]] const QString& status() const { return status_; }
    [[nodiscard]] QString className() const override { return QStringLiteral("PhotoBrowerViewController"); }

private:
    foundation::Dict record_;
    foundation::Array photoArray_;
    QString galleryTitle_;
    QString type_;
    QString status_;
    int currentPage_ = 0;
};

}  // namespace components
