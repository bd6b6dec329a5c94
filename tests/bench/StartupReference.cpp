// The reference of the start-up benchmark (scripts/startup-bench.sh): the smallest Qt program
// that opens one window and draws one line of text. It logs its first frame as the client does
// and exits. Built a second time with
// the web engine linked in (REFERENCE_LINKS_WEB_ENGINE) to show what linking alone costs.

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#ifdef REFERENCE_LINKS_WEB_ENGINE
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#endif

#include <unistd.h>
#include <cstdio>
#include <ctime>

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

class Line : public QWidget {
  protected:
    void paintEvent(QPaintEvent* event) override {
        (void)event;
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Hello"));
        if (drawn_) return;
        drawn_ = true;
        std::fprintf(stderr,
                     "first frame after %.1f ms (%.1f ms on the processor, %.1f ms on the main "
                     "thread)\n",
                     millisecondsSinceStart(), processorMilliseconds(CLOCK_PROCESS_CPUTIME_ID),
                     processorMilliseconds(CLOCK_THREAD_CPUTIME_ID));
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

  private:
    bool drawn_ = false;
};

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
    QApplication application(argc, argv);
    Line window;
    window.resize(375, 667);
    window.show();
    return application.exec();
}
