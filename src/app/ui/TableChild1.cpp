#include "app/ui/TableChild1.h"

#include "platform/Cp1252.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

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

bool TTableChild::LoadFile() {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    Text->setPlainText(Cp1252::toUnicode(file.readAll()));
    modified_ = false;
    return true;
}
