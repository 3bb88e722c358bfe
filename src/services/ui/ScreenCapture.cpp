#include "services/ui/ScreenCapture.h"

#include "core/EventLog.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/FileAccess.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

std::function<QString()>& nameAsker() {
    static std::function<QString()> asker;
    return asker;
}

// Our own windows drawn where they are on the screen, for platforms that do not let us
// read the screen.
QImage composeOwnWindows(const QRect& Area) {
    QImage image(Area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        painter.drawPixmap(w->frameGeometry().topLeft() - Area.topLeft(), w->grab());
    }
    painter.end();
    return image;
}

} // namespace

QImage CaptureScreen(bool ForegroundOnly) {
    if (ForegroundOnly) {
        if (QWidget* active = QApplication::activeWindow())
            return active->grab().toImage();
        return {};
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QImage image = screen->grabWindow(0).toImage();
    if (image.isNull())
        image = composeOwnWindows(screen->geometry());
    return image;
}

QByteArray SaveScreenshotJpeg() {
    const QImage image = CaptureScreen();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    if (!writer.write(image))
        return {};
    return bytes;
}

QString ScreenshotFileName(const QString& Typed) {
    // Only the name: a typed folder must not lead the file out of the screenshot folder.
    QString name = Typed.trimmed();
    name.replace(u'\\', u'/');
    name = QFileInfo(name).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QString base = QFileInfo(name).completeBaseName();
    if (base.isEmpty())
        return {};
    return base + QStringLiteral(".JPG");
}

QString ScreenshotFolder() { return AppPaths::root() + QStringLiteral("/Screenshots"); }

void SetScreenshotNameAsker(std::function<QString()> Asker) { nameAsker() = std::move(Asker); }

QString SaveScreenshotToFile() {
    // The capture comes first: the question's own window must not be in the picture.
    const QByteArray jpeg = SaveScreenshotJpeg();
    QString typed;
    if (nameAsker()) {
        typed = nameAsker()();
    } else {
        bool ok = false;
        typed = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Screenshot"),
                                      QStringLiteral("Set filename"), QLineEdit::Normal, QString(), &ok);
        if (!ok)
            return {};
    }
    const QString name = ScreenshotFileName(typed);
    if (name.isEmpty() || jpeg.isEmpty())
        return {};
    const QString folder = ScreenshotFolder();
    // The folder is taken as it is, one kept elsewhere through a link included.
    if (QString reason; !QFileInfo(folder).isDir() && !MakeFolder(folder, reason)) {
        EventLog::Write(QStringLiteral("Cannot create ") + folder + QStringLiteral(": ") + reason);
        return {};
    }
    const QString file = folder + u'/' + name;
    const auto* bytes = reinterpret_cast<const uint8_t*>(jpeg.constData());
    QString error;
    if (!WriteFileAtomically(file, std::span<const uint8_t>(bytes, static_cast<std::size_t>(jpeg.size())), &error)) {
        EventLog::Write(QStringLiteral("Screenshot not saved: ") + error);
        return {};
    }
    return file;
}

bool TScreenCaptureKeys::eventFilter(QObject* Watched, QEvent* Event) {
    // A key reaches the window first and is then offered to the focus widget and its parents
    // as the same event: taking it at the window only gives one trigger per key.
    if (Event->type() == QEvent::KeyRelease && Watched->isWindowType()) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Print && !key->isAutoRepeat()) {
            if (OnPrintScreen)
                OnPrintScreen();
            else
                SaveScreenshotToFile();
        } else if (key->key() == Qt::Key_F1 && !key->isAutoRepeat() && OnF1) {
            OnF1();
        }
    }
    return QObject::eventFilter(Watched, Event);
}

TScreenCaptureKeys* InstallScreenCaptureKeys() {
    static QPointer<TScreenCaptureKeys> keys;
    if (!keys) {
        keys = new TScreenCaptureKeys(qApp);
        qApp->installEventFilter(keys);
    }
    return keys;
}
