// Start-up time: from process start to the main window's first expose, through the same entry
// function main() runs. Each sample is a fresh child process of this program (offscreen), with
// the program folder and the registry in a temporary folder of its own and the start-up
// question switched off ("Connection Wizard"/"Startup" = 5). The child prints one line when the
// main window is first exposed and ends; the parent times start to that line.
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "core/EditionNames.h"
#include "platform/AppPaths.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char* const ChildVariable = "PANTRELL_STARTUP_BENCH_ROOT";
const char* const ShownLine = "main window shown";
constexpr int Edition = 2;

// Ends the child at the main window's first expose.
class FirstExpose : public QObject {
public:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Expose || done_)
            return false;
        auto* window = qobject_cast<QWindow*>(Watched);
        if (!window || !window->isExposed())
            return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TMainForm*>(w) && w->windowHandle() == window) {
                done_ = true;
                std::printf("%s\n", ShownLine);
                std::fflush(stdout);
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
            }
        return false;
    }

private:
    bool done_ = false;
};

int runChild(int argc, char** argv, const QString& Root) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pantrell");
    AppPaths::setRoot(Root);
    Registry::setStorageFile(Root + QStringLiteral("/registry.ini"));
    FirstExpose watch;
    app.installEventFilter(&watch);
    return RunApplication(app);
}

double median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

int runParent(const QString& Program) {
    int samples = 9;
    if (const char* s = std::getenv("STARTUP_BENCH_SAMPLES"))
        samples = std::max(1, std::atoi(s));
    std::vector<double> times;
    std::printf("%-8s %12s\n", "sample", "wall (ms)");
    for (int i = 0; i < samples; ++i) {
        QTemporaryDir root;
        if (!root.isValid()) {
            std::fprintf(stderr, "startup_bench: no temporary folder\n");
            return 1;
        }
        Registry::setStorageFile(root.filePath(QStringLiteral("registry.ini")));
        Registry(EditionName(Edition))
            .WriteInteger(QStringLiteral("Connection Wizard"), QStringLiteral("Startup"), 5);
        Registry::reset();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ChildVariable), root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(Program, {});
        bool shown = false;
        while (!shown && child.waitForReadyRead(30000))
            while (child.canReadLine())
                if (child.readLine().trimmed() == ShownLine)
                    shown = true;
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!child.waitForFinished(10000)) {
            child.kill();
            child.waitForFinished(5000);
        }
        if (!shown) {
            std::fprintf(stderr, "startup_bench: sample %d never showed its main window\n%s", i + 1,
                         child.readAllStandardError().constData());
            return 1;
        }
        times.push_back(ms);
        std::printf("%-8d %12.1f\n", i + 1, ms);
    }
    const double m = median(times);
    std::printf("%-8s %12.1f\n", "median", m);
    std::printf("figure startup.wall_ms %.1f ms\n", m);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* root = std::getenv(ChildVariable))
        return runChild(argc, argv, QString::fromLocal8Bit(root));
    // The parent needs Qt Core only; the registry writes through QSettings.
    QCoreApplication app(argc, argv);
    return runParent(QCoreApplication::applicationFilePath());
}
