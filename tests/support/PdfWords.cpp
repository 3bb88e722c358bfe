/*
 * Runs poppler's pdftotext on a PDF and turns its output into pages of words with boxes, then
 * finds a text's place among them. ReadPdfWords reads the tool's output line by line: a page line
 * opens a new TPdfPage and the word lines after it fill that page. PdfTextBox then works on one
 * such page alone, comparing whole words in the order pdftotext gave them.
 */
#include "support/PdfWords.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace {

// The ampersand goes last: "&amp;lt;" stands for the literal text "&lt;", and replacing "&amp;"
// first would turn it into "<".
QString unescape(QString Text) {
    Text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    Text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    Text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    Text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    Text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return Text;
}

} // namespace

std::vector<TPdfPage> ReadPdfWords(const QString& FileName, QString& Error) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        Error = QStringLiteral("pdftotext not found (package poppler-utils, scripts/install-deps.sh)");
        return {};
    }
    QProcess process;
    // The closing "-" makes pdftotext write to standard output, so no temporary file is left to
    // clean up.
    process.start(tool, {QStringLiteral("-bbox"), FileName, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        Error = QStringLiteral("pdftotext failed on %1: %2")
                    .arg(FileName, QString::fromLocal8Bit(process.readAllStandardError()));
        return {};
    }
    static const QRegularExpression pageLine(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordLine(QStringLiteral(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>)re"));
    std::vector<TPdfPage> pages;
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : text.split(u'\n')) {
        // A word belongs to the last page line seen, so a word line before the first page is
        // skipped.
        if (const auto m = pageLine.match(line); m.hasMatch()) {
            pages.push_back({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (const auto w = wordLine.match(line); w.hasMatch() && !pages.empty()) {
            const QPointF topLeft(w.captured(1).toDouble(), w.captured(2).toDouble());
            const QPointF bottomRight(w.captured(3).toDouble(), w.captured(4).toDouble());
            pages.back().Words.push_back({unescape(w.captured(5)), QRectF(topLeft, bottomRight)});
        }
    }
    if (pages.empty())
        Error = QStringLiteral("no page in %1").arg(FileName);
    return pages;
}

QRectF PdfTextBox(const TPdfPage& Page, const QString& Text) {
    const QStringList wanted = Text.split(u' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return {};
    const auto& words = Page.Words;
    // The sum stands on the left because the sizes are unsigned: words.size() - wanted.size()
    // would wrap round on a page with fewer words than wanted.
    for (std::size_t i = 0; i + wanted.size() <= words.size(); ++i) {
        QRectF box;
        bool all = true;
        for (qsizetype k = 0; k < wanted.size() && all; ++k) {
            all = words[i + static_cast<std::size_t>(k)].Text == wanted[k];
            // Uniting with the null box gives the first word's box unchanged. A word that doesn't
            // match is united too, but then the box is thrown away with this start position.
            box = box.united(words[i + static_cast<std::size_t>(k)].Box);
        }
        if (all)
            return box;
    }
    return {};
}
