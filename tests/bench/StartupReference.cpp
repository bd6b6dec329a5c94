// The reference of the start-up benchmark (scripts/startup-bench.sh): the smallest Qt program
// that opens one window and draws one line of text, a Chinese one in the face the client draws
// its text in (the CJK face is far larger than a Latin one, and opening it is part of drawing
// the first line): a QGuiApplication and a raster window, linked to QtGui alone, so that it
// loads no library that drawing the line does not need. It logs its first frame as the client
// does: as drawn (the paint event) and as shown (once the event that painted it has handed the
// picture to the window system), and exits. With `--plain` the line is a Latin one in the
// platform's default face: the plainest program of all, which opens no CJK face.
// Built a second time as the list reference (REFERENCE_ROWS, zovelle-startup-reference-rows):
// with `--rows URL` its window holds a list, which fills with the titles of the answer at URL
// (the client's first news list, from the same content server); it logs when those rows are
// laid out and exits after both. The list and the request need QtWidgets and QtNetwork, which
// only this build links. Built a third time with the web engine linked in
// (REFERENCE_LINKS_WEB_ENGINE) to show what linking alone costs.

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#ifdef REFERENCE_ROWS
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#else
#include <QRasterWindow>
#endif

#ifdef REFERENCE_LINKS_WEB_ENGINE
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#endif

#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

// Milliseconds since the process started, from the kernel's record of its start (to a clock
// tick), as the client logs it; the benchmark takes its own time from outside.
double millisecondsSinceStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
           ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double processorMilliseconds(clockid_t clock) {
    timespec cpu{};
    clock_gettime(clock, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1000.0 + static_cast<double>(cpu.tv_nsec) / 1e6;
}

// What the program waits for before it exits.
bool gDrawn = false;
bool gShown = false;
bool gWantsRows = false;
bool gRowsLaidOut = false;

void quitWhenDone() {
    if (gShown && (!gWantsRows || gRowsLaidOut))
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void frameDrawn() {
    if (gDrawn) return;
    gDrawn = true;
    std::fprintf(stderr,
                 "first frame after %.1f ms (%.1f ms on the processor, %.1f ms on the main "
                 "thread)\n",
                 millisecondsSinceStart(), processorMilliseconds(CLOCK_PROCESS_CPUTIME_ID),
                 processorMilliseconds(CLOCK_THREAD_CPUTIME_ID));
}

#ifdef REFERENCE_ROWS
using ApplicationBase = QApplication;
#else
using ApplicationBase = QGuiApplication;
#endif

// The event that drew the first frame (an expose or an update request) has flushed it to the
// window system once it returns.
class Application : public ApplicationBase {
  public:
    using ApplicationBase::ApplicationBase;
    bool notify(QObject* receiver, QEvent* event) override {
        ++depth_;
        const bool handled = ApplicationBase::notify(receiver, event);
        // The paint event itself is delivered inside the one that flushes.
        if (--depth_ == 0 && gDrawn && !gShown) {
            gShown = true;
            std::fprintf(stderr, "first frame shown in the window after %.1f ms\n",
                         millisecondsSinceStart());
            quitWhenDone();
        }
        return handled;
    }

  private:
    int depth_ = 0;
};

#ifdef REFERENCE_ROWS
class Rows : public QListWidget {
  protected:
    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        frameDrawn();
    }
};

// The titles of a list answer: {"data": [{"title": ...}, ...]}, or the list under "data.list".
QStringList titlesOf(const QByteArray& body) {
    const QJsonValue data = QJsonDocument::fromJson(body).object().value(QStringLiteral("data"));
    const QJsonArray items =
        data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
    QStringList titles;
    for (const QJsonValue& item : items)
        titles << item.toObject().value(QStringLiteral("title")).toString();
    return titles;
}

#else
class Line : public QRasterWindow {
  public:
    Line(const QFont& face, QString text) : face_(face), text_(std::move(text)) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        (void)event;
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), Qt::white);
        painter.setFont(face_);
        painter.drawText(QRect(QPoint(), size()), Qt::AlignCenter, text_);
        frameDrawn();
    }

  private:
    QFont face_;
    QString text_;
};
#endif

}  // namespace

int main(int argc, char* argv[]) {
#ifdef REFERENCE_LINKS_WEB_ENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QWebEngineUrlScheme scheme("ios");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    // Keeps the widgets library linked, as the client linked it.
    if (argc > 1 && qstrcmp(argv[1], "--engine-class") == 0) {
        std::puts(QWebEngineView::staticMetaObject.className());
    }
#endif
    Application application(argc, argv);
    // The client's text face (platform/ui/Font.cpp), for the line and the list alike.
    QFont face;
    face.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    face.setPixelSize(17);
#ifndef REFERENCE_ROWS
    const bool plain = QCoreApplication::arguments().contains(QStringLiteral("--plain"));
    Line window(plain ? QFont() : face, plain ? QStringLiteral("News TV Live Tips Me")
                                              : QStringLiteral("新闻 看电视 直播 爆料 我的"));
    window.resize(375, 667);
    window.show();
    return application.exec();
#else
    QApplication::setFont(face);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype rowsAt = arguments.indexOf(QStringLiteral("--rows"));
    if (rowsAt < 0 || rowsAt + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: %s --rows URL\n", argv[0]);
        return 2;
    }
    gWantsRows = true;
    Rows list;
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(arguments.at(rowsAt + 1))));
    QObject::connect(reply, &QNetworkReply::finished, &list, [reply, &list] {
        const QStringList titles = titlesOf(reply->readAll());
        reply->deleteLater();
        list.addItems(titles);
        list.doItemsLayout();
        gRowsLaidOut = true;
        std::fprintf(stderr, "rows laid out after %.1f ms (%lld rows)\n", millisecondsSinceStart(),
                     static_cast<long long>(titles.size()));
        quitWhenDone();
    });
    list.resize(375, 667);
    list.show();
    return application.exec();
#endif
}
