/*
 * Shows a text file read-only in a fixed-width font. SetFile only records the name and sets the
 * title; LoadFile then reads that file, so SetFile has to come first.
 */
#include "app/ui/TableChild1.h"

#include "platform/Cp1252.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

TTableChild::TTableChild(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TableChild"));
    setWindowTitle(QStringLiteral("MDI Child"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Text = new QPlainTextEdit(this);
    Text->setObjectName(QStringLiteral("Memo1"));
    Text->setReadOnly(true);
    Text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The style hint asks for another monospace font where Courier New isn't installed, which
    // keeps columns aligned.
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    Text->setFont(font);
    layout->addWidget(Text);
    connect(Text, &QPlainTextEdit::textChanged, this, [this] { modified_ = true; });
}

void TTableChild::SetFile(const QString& FileName) {
    fileName_ = FileName;
    setWindowTitle(FileName);
}

// If the file can't be opened, the shown text and the modified flag stay as they were.
bool TTableChild::LoadFile() {
    QFile file;
    if (QString reason; !OpenForReading(file, fileName_, reason))
        return false;
    Text->setPlainText(Cp1252::toUnicode(file.readAll()));
    // Setting the text fires textChanged, which marks the window as modified, so the flag is
    // cleared after it and not before.
    modified_ = false;
    return true;
}

QSize TTableChild::sizeHint() const {
    // Reports are laid out for 80 columns; 25 lines show a report's head at once.
    constexpr int Columns = 80;
    constexpr int Lines = 25;
    const QFontMetrics fm(Text->font());
    // Margin and frame count on both sides: a document margin of 4 and a frame of 1 give 2 * (4 +
    // 1) = 10 pixels. A fractional margin is rounded up so that the last column isn't cut off.
    const int margins = 2 * (static_cast<int>(std::ceil(Text->document()->documentMargin())) + Text->frameWidth());
    return {Columns * fm.horizontalAdvance(u'0') + margins + Text->verticalScrollBar()->sizeHint().width(),
            Lines * fm.lineSpacing() + margins + Text->horizontalScrollBar()->sizeHint().height()};
}
