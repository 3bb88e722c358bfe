/*
 * Extracts the stroked paths from a PDF so that tests can check their width, colour, dashes and
 * extent. ReadPdfStrokes looks up the first /Contents reference, objectStream cuts out and
 * inflates that stream, and tokens splits it up. The main loop then runs the operators against a
 * graphics state: path operators widen one extent, and a stroke operator turns it into a result.
 * Just that one content stream is read.
 */
#include "support/PdfStrokes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// The inflated bytes of object Number's stream, or empty.
QByteArray objectStream(const QByteArray& Pdf, int Number) {
    // The number must stand at the start of a line, so a search for object 5 does not stop at "15
    // 0 obj".
    const QRegularExpression start(QStringLiteral("(^|[\\r\\n])%1 0 obj").arg(Number));
    // Latin-1 turns each byte into one character, so positions in the match are also byte
    // positions in Pdf.
    const auto m = start.match(QString::fromLatin1(Pdf));
    if (!m.hasMatch())
        return {};
    const qsizetype objStart = m.capturedEnd();
    const qsizetype end = Pdf.indexOf("endobj", objStart);
    qsizetype data = Pdf.indexOf("stream", objStart);
    // A stream keyword beyond endobj belongs to a later object, so this one has none.
    if (data < 0 || (end >= 0 && data > end))
        return {};
    data += 6;
    if (Pdf.mid(data, 2) == "\r\n")
        data += 2;
    else if (Pdf.mid(data, 1) == "\n" || Pdf.mid(data, 1) == "\r")
        data += 1;
    // The end is found by keyword and not from /Length, so raw may include the line break before
    // it.
    const qsizetype stop = Pdf.indexOf("endstream", data);
    if (stop < 0)
        return {};
    const QByteArray raw = Pdf.mid(data, stop - data);
    const QByteArray dictionary = Pdf.mid(objStart, data - objStart);
    if (!dictionary.contains("/FlateDecode"))
        return raw;
    // qUncompress wants the expected size in front (a hint: it grows its buffer as needed).
    QByteArray framed(4, '\0');
    // Eight times the packed size, at most 2^28, stored high byte first: 1000 bytes give 8000,
    // framed as 00 00 1F 40.
    const quint32 hint = static_cast<quint32>(std::min<qsizetype>(raw.size() * 8, 1 << 28));
    framed[0] = static_cast<char>(hint >> 24);
    framed[1] = static_cast<char>(hint >> 16);
    framed[2] = static_cast<char>(hint >> 8);
    framed[3] = static_cast<char>(hint);
    return qUncompress(framed + raw);
}

// The part of the state that q saves and Q restores, starting from PDF's own defaults.
struct GraphicState {
    QTransform Ctm;
    double Width = 1;
    QColor Color = Qt::black;
    bool Dashed = false;
};

// Splits content into operands and operators; strings, hex strings and text blocks are skipped.
std::vector<QByteArray> tokens(const QByteArray& Content) {
    std::vector<QByteArray> out;
    qsizetype i = 0;
    const qsizetype n = Content.size();
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; };
    auto isDelimiter = [](char c) { return c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' || c == '/'; };
    while (i < n) {
        const char c = Content[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '(') {
            // Brackets may nest inside a string, so (a(b)c) ends at the second closing one. A
            // backslash hides the character after it from the count.
            int depth = 0;
            for (; i < n; ++i) {
                if (Content[i] == '\\') {
                    ++i;
                    continue;
                }
                if (Content[i] == '(')
                    ++depth;
                else if (Content[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            out.push_back("()");
        } else if (c == '<' && i + 1 < n && Content[i + 1] != '<') {
            i = Content.indexOf('>', i);
            i = i < 0 ? n : i + 1;
            out.push_back("<>");
        } else if (c == '[' || c == ']') {
            out.push_back(QByteArray(1, c));
            ++i;
        } else {
            // The first character is taken whatever it is, so a name keeps its slash and the scan
            // moves on even at a stray delimiter.
            qsizetype j = i + 1;
            while (j < n && !isSpace(Content[j]) && !isDelimiter(Content[j]))
                ++j;
            out.push_back(Content.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

bool number(const QByteArray& Token, double& Value) {
    bool ok = false;
    Value = Token.toDouble(&ok);
    return ok;
}

} // namespace

// Error is written on failure only and not cleared on success. An empty result may also be a page
// without strokes, so pass an empty Error and check it.
std::vector<TPdfStroke> ReadPdfStrokes(const QString& FileName, QString& Error) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("cannot read %1").arg(FileName);
        return {};
    }
    const QByteArray pdf = file.readAll();
    static const QRegularExpression contents(QStringLiteral("/Contents\\s+(\\d+)\\s+0\\s+R"));
    const auto m = contents.match(QString::fromLatin1(pdf));
    const QByteArray content = m.hasMatch() ? objectStream(pdf, m.captured(1).toInt()) : QByteArray();
    if (content.isEmpty()) {
        Error = QStringLiteral("no page content in %1").arg(FileName);
        return {};
    }

    std::vector<TPdfStroke> strokes;
    std::vector<GraphicState> stack;
    GraphicState gs;
    std::vector<double> operands;
    std::vector<double> arrayValues;
    bool inArray = false, arrayDone = false, inText = false;
    // The path's extent so far (QRectF::united ignores the empty rectangle of a single point).
    bool hasPath = false;
    double left = 0, right = 0, bottom = 0, top = 0;
    auto extend = [&](double x, double y) {
        // Points are mapped as they arrive, because a later cm must not move those already in the
        // path.
        const QPointF p = gs.Ctm.map(QPointF(x, y));
        // The first point sets all four limits, so a horizontal line keeps its place as a
        // rectangle of height 0.
        if (!hasPath) {
            left = right = p.x();
            bottom = top = p.y();
            hasPath = true;
        }
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    };
    for (const QByteArray& t : tokens(content)) {
        double v = 0;
        // Everything up to ET is passed over, so a colour or width set inside a text block does
        // not reach the state.
        if (inText) {
            if (t == "ET")
                inText = false;
            continue;
        }
        if (t == "[") {
            inArray = true;
            arrayValues.clear();
            continue;
        }
        if (t == "]") {
            inArray = false;
            arrayDone = true;
            continue;
        }
        // Numbers wait here for their operator. In "[3 2] 0 d" the 3 and 2 go to arrayValues and
        // the 0 to operands.
        if (number(t, v)) {
            (inArray ? arrayValues : operands).push_back(v);
            continue;
        }
        if (t.startsWith('/') || t == "()" || t == "<>" || t == "<<" || t == ">>") {
            continue;
        }
        const std::size_t k = operands.size();
        if (t == "BT") {
            inText = true;
        } else if (t == "q") {
            stack.push_back(gs);
        } else if (t == "Q") {
            // A Q without a matching q leaves the state as it is.
            if (!stack.empty()) {
                gs = stack.back();
                stack.pop_back();
            }
        } else if (t == "cm" && k >= 6) {
            const double* o = &operands[k - 6];
            // Qt multiplies points from the left, so the newest matrix stands first and applies
            // first. After a scaling by 0.1 and then a shift by 50, the point (10, 0) goes to (60,
            // 0) and on to (6, 0).
            gs.Ctm = QTransform(o[0], o[1], o[2], o[3], o[4], o[5]) * gs.Ctm;
        } else if (t == "w" && k >= 1) {
            gs.Width = operands[k - 1];
        } else if ((t == "RG" || t == "SC" || t == "SCN") && k >= 3) {
            // The last three operands are taken as red, green and blue from 0 to 1. The lower-case
            // fill operators have no branch, as only strokes are reported.
            gs.Color = QColor::fromRgbF(static_cast<float>(operands[k - 3]), static_cast<float>(operands[k - 2]),
                                        static_cast<float>(operands[k - 1]));
        } else if ((t == "G") && k >= 1) {
            const auto g = static_cast<float>(operands[k - 1]);
            gs.Color = QColor::fromRgbF(g, g, g);
        } else if (t == "d") {
            // An empty array, as in "[] 0 d", means a solid line. arrayDone shows that the array
            // came with this operator and is not left from an earlier one.
            gs.Dashed = arrayDone && !arrayValues.empty();
        } else if (t == "m" && k >= 2) {
            extend(operands[k - 2], operands[k - 1]);
        } else if (t == "l" && k >= 2) {
            extend(operands[k - 2], operands[k - 1]);
        } else if (t == "c" && k >= 6) {
            // Both control points count as well as the end point, so the extent may be larger than
            // the curve drawn.
            for (std::size_t p = k - 6; p < k; p += 2)
                extend(operands[p], operands[p + 1]);
        } else if (t == "re" && k >= 4) {
            extend(operands[k - 4], operands[k - 3]);
            // The opposite corner: "10 20 30 40 re" adds (10, 20) and (40, 60).
            extend(operands[k - 4] + operands[k - 2], operands[k - 3] + operands[k - 1]);
        } else if (t == "S" || t == "s" || t == "B" || t == "B*" || t == "b" || t == "b*") {
            // A width given in user space, seen through the current transformation.
            const double scale = std::sqrt(std::abs(gs.Ctm.determinant()));
            strokes.push_back({gs.Width * scale, gs.Color, gs.Dashed, QRectF(left, bottom, right - left, top - bottom)});
            hasPath = false;
        } else if (t == "n" || t == "f" || t == "f*" || t == "F") {
            // Paths filled or dropped give no result but must still end the extent, or the next
            // stroke would include them.
            hasPath = false;
        }
        // Done after unknown operators too, so their operands cannot be taken for those of the
        // next one.
        operands.clear();
        arrayDone = false;
    }
    return strokes;
}
