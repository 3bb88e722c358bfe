#pragma once
// What the recorder report and the retrieval report tests share: a connect fixture whose
// clock stands still, the hand-written expected reports, and a line-by-line comparison.
#include "ConnectFixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

// Line by line, so a difference shows as text.
inline void ExpectSameText(const QByteArray& actual, const QByteArray& expected) {
    const QStringList a = QString::fromLatin1(actual).split("\r\n");
    const QStringList e = QString::fromLatin1(expected).split("\r\n");
    for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
        EXPECT_EQ(a[i].toStdString(), e[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(a.size(), e.size());
    EXPECT_TRUE(actual == expected);
}

class ReportFixture : public ConnectFixture {
public:
    static inline const TDateTime Pinned = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);

protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        // Every time stamp of these reports is this moment.
        SetNowFunction([] { return Pinned; });
    }

    // The expected report with the test's data folder in place of "<DATA>".
    QByteArray Fixture(const char* name) const {
        QByteArray bytes = ReadFileBytes(QStringLiteral(PANTRELL_TEST_DATA "/") + name);
        bytes.replace("<DATA>", DataFolder().toUtf8());
        return bytes;
    }
};
