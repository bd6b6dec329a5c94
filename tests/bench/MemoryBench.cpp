// Memory of a deep stack of pages, run by hand: zovelle-memory-bench [articles|galleries [pages]]
// (without arguments it runs each kind in a process of its own, so that the galleries' figures
// do not carry the web engine the articles start).
//
// Two kinds of page, each pushed one over another on the application's navigation controller
// (which keeps a screenshot of every page below for dragging back):
//  - an article: a web view showing a local HTML article over a table of related rows, each row
//    with a large picture (1280 x 960 JPEG from a loopback server) shown as a thumbnail;
//  - a gallery: the photo browser over six photos of 1280 x 960.
// Pictures come from a pool (24 for the rows, 12 for the galleries), as related rows and
// galleries do repeat. For each kind: one page opened and closed (the reference), then 20 pages
// pushed (resident memory measured), then all popped (measured again once the closed pages are
// gone). Goals: 20 articles <= 250 MiB and 20 galleries <= 120 MiB, and after popping back
// within 15 MiB of the reference. Prints each figure beside its goal, and the ratios.

#include "tests/support/Pictures.h"

#include "app/KKNavigationController.h"
#include "components/PhotoBrowerCell.h"
#include "components/PhotoBrowerViewController.h"
#include "platform/foundation/Dict.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebContext.h"
#include "platform/web/WebView.h"

#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kRowPictures = 24;
constexpr int kGalleryPhotos = 12;
constexpr int kRowsPerArticle = 8;
constexpr int kPhotosPerGallery = 6;

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    if (fields.size() < 2) return 0;
    return fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

/// Pictures on loopback: /row/N.jpg and /photo/N.jpg.
class PictureServer {
  public:
    PictureServer() {
        const auto jpeg = [](int seed) {
            return testing_support::encoded(testing_support::photoPicture(seed, {1280, 960}),
                                            "JPEG", 85);
        };
        for (int i = 0; i < kRowPictures; ++i) rows_.push_back(jpeg(i));
        for (int i = 0; i < kGalleryPhotos; ++i) photos_.push_back(jpeg(100 + i));
        server_.Get(R"(/(row|photo)/(\d+)\.jpg)",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        const auto& pool = request.matches[1] == "row" ? rows_ : photos_;
                        const auto index = static_cast<std::size_t>(std::stoi(request.matches[2]));
                        if (index >= pool.size()) {
                            response.status = 404;
                            return;
                        }
                        response.set_content(pool[index], "image/jpeg");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PictureServer() {
        server_.stop();
        thread_.join();
    }
    [[nodiscard]] QString url(const char* kind, int index) const {
        return QStringLiteral("http://127.0.0.1:%1/%2/%3.jpg")
            .arg(port_)
            .arg(QString::fromLatin1(kind))
            .arg(index);
    }

  private:
    std::vector<std::string> rows_;
    std::vector<std::string> photos_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

QString writeArticle(const QString& dir) {
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width\">"
        "<style>body{font:17px "
        "sans-serif;margin:12px;color:#333}h1{font-size:22px}</style></head><body>"
        "<h1>市区今晚起有小到中雨，明天气温下降</h1>");
    for (int i = 0; i < 30; ++i) {
        html += QStringLiteral(
                    "<p>第%1段：受冷空气影响，今晚到明天我市有小到中雨，局部大雨，气温明显下降，"
                    "请市民出行注意安全，及时添加衣物。</p>")
                    .arg(i + 1);
    }
    html += QStringLiteral("</body></html>");
    const QString path = dir + QStringLiteral("/article.html");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(html.toUtf8());
    return path;
}

class RelatedRows : public ui::TableViewDataSource {
  public:
    RelatedRows(std::vector<QString> pictures) : pictures_(std::move(pictures)) {}
    int numberOfRowsInSection(ui::TableView&, int) override {
        return static_cast<int>(pictures_.size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) override {
        auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("related"));
        std::shared_ptr<ui::ImageView> picture;
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(QStringLiteral("related"));
            picture = ui::make<ui::ImageView>(QRectF(10, 10, 100, 75));
            picture->setContentMode(ui::ContentMode::ScaleAspectFill);
            picture->setClipsToBounds(true);
            picture->setTag(1);
            cell->contentView()->addSubview(picture);
            auto title = ui::make<ui::Label>(QRectF(120, 10, 245, 40));
            title->setTag(2);
            cell->contentView()->addSubview(title);
        } else {
            picture = std::static_pointer_cast<ui::ImageView>(
                cell->contentView()->viewWithTag(1)->shared_from_this());
        }
        static_cast<ui::Label*>(cell->contentView()->viewWithTag(2))
            ->setText(QStringLiteral("相关新闻 %1：春日游园活动今起开放").arg(path.row + 1));
        const std::weak_ptr<ui::ImageView> weak = picture;
        ui::loadInto(picture, pictures_[static_cast<std::size_t>(path.row)], QImage(),
                     [weak](const QImage& image) {
                         if (const auto view = weak.lock()) view->setImage(image);
                     });
        return cell;
    }

  private:
    std::vector<QString> pictures_;
};

class ArticlePage : public ui::ViewController {
  public:
    ArticlePage(QUrl article, std::vector<QString> pictures)
        : article_(std::move(article)), rows_(std::make_shared<RelatedRows>(std::move(pictures))) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Qt::white);
        web_ = ui::make<ui::WebView>(QRectF(0, 64, 375, 300));
        view()->addSubview(web_);
        web_->load(article_);
        auto table = ui::make<ui::TableView>(QRectF(0, 364, 375, 303));
        table->rowHeight = 95;
        table->setDataSource(rows_);
        view()->addSubview(table);
        table->reloadData();
    }
    [[nodiscard]] bool ready() const {
        return web_ && !web_->isLoading() && !web_->url().isEmpty();
    }

  private:
    QUrl article_;
    std::shared_ptr<RelatedRows> rows_;
    std::shared_ptr<ui::WebView> web_;
};

void settle(double seconds) {
    foundation::RunLoop::main().runUntil([] { return false; }, seconds);
}

struct Figures {
    double start = 0;
    double reference = 0;
    double pushed = 0;
    double popped = 0;
};

Figures measure(const std::shared_ptr<app::KKNavigationController>& nav, int pages,
                const std::function<std::shared_ptr<ui::ViewController>(int)>& make,
                const std::function<bool(ui::ViewController&)>& ready) {
    Figures figures;
    figures.start = residentMiB();
    const auto open = [&](int index) {
        auto page = make(index);
        nav->pushViewController(page, false);
        foundation::RunLoop::main().runUntil([&] { return ready(*page); }, 10);
        settle(0.3);  // the pictures of the rows arrive
        (void)ui::Compositor::renderScreen(ui::Screen::main().scale());
    };
    open(0);
    nav->popViewControllerAnimated(false);
    settle(1.0);
    figures.reference = residentMiB();
    for (int i = 1; i <= pages; ++i) open(i);
    figures.pushed = residentMiB();
    nav->popToRootViewControllerAnimated(false);
    settle(1.0);
    figures.popped = residentMiB();
    return figures;
}

void report(const char* kind, int pages, const Figures& f, double goal) {
    std::printf(
        "%s: start %.1f MiB, one opened and closed %.1f MiB, %d pushed %.1f MiB (goal <= %.0f, "
        "ratio %.2f), "
        "popped %.1f MiB (%+.1f MiB from the reference; goal within 15)\n",
        kind, f.start, f.reference, pages, f.pushed, goal, f.pushed / goal, f.popped,
        f.popped - f.reference);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::WebContext::prepareEnvironment();
    if (argc < 2) {
        // Each kind in a fresh process.
        QCoreApplication launcher(argc, argv);
        int status = 0;
        for (const char* kind : {"articles", "galleries"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kind)});
            child.waitForFinished(600000);
            std::fputs(child.readAllStandardOutput().constData(), stdout);
            status |= child.exitCode();
        }
        return status;
    }
    const std::string kind = argv[1];
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const ui::WebContext web;

    QTemporaryDir dataDir;
    foundation::Paths::setDataDir(dataDir.path());
    ui::Screen::configure(QSizeF(375, 667));
    PictureServer server;
    const QUrl article = QUrl::fromLocalFile(writeArticle(dataDir.path()));

    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    auto root = std::make_shared<ui::ViewController>();
    auto nav = std::make_shared<app::KKNavigationController>(root);
    window->setRootViewController(nav);
    window->layoutIfNeeded();

    if (kind == "articles") {
        const Figures articles = measure(
            nav, pages,
            [&](int index) {
                std::vector<QString> pictures;
                for (int r = 0; r < kRowsPerArticle; ++r) {
                    pictures.push_back(
                        server.url("row", (index * kRowsPerArticle + r) % kRowPictures));
                }
                return std::make_shared<ArticlePage>(article, std::move(pictures));
            },
            [](ui::ViewController& page) { return static_cast<ArticlePage&>(page).ready(); });
        report("articles", pages, articles, 250);
    } else {
        const Figures galleries = measure(
            nav, pages,
            [&](int index) {
                QVariantList gallery;
                for (int i = 0; i < kPhotosPerGallery; ++i) {
                    gallery << foundation::Dict{
                        {"img",
                         server.url("photo", (index * kPhotosPerGallery + i) % kGalleryPhotos)},
                        {"text", QStringLiteral("第 %1 张").arg(i + 1)}};
                }
                const QString title = QStringLiteral("图集 %1").arg(index);
                return components::PhotoBrowerViewController::createWithData(
                    foundation::Dict{{"title", title},
                                     {"gallery", gallery},
                                     {"likenum", "5"},
                                     {"commentnum", "1"}},
                    title);
            },
            [](ui::ViewController& page) {
                const auto& browser = static_cast<components::PhotoBrowerViewController&>(page);
                const auto& cells = browser.photoCellArray();
                return !cells.empty() && !cells.front()->imgView()->image().isNull();
            });
        report("galleries", pages, galleries, 120);
    }
    window->setRootViewController(nullptr);
    return 0;
}
