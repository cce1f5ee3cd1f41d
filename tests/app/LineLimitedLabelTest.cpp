#include "TestEnvironment.h"

#include "BrevantApp/Views/LineLimitedLabel.h"

#include <QtTest>

using BrevantApp::LineLimitedLabel;

// The value label keeps its lines for the width it was last laid out at; a new text, a new
// font or a new width lays them out again, so what is drawn is never an older layout.
class LineLimitedLabelTest : public QObject {
    Q_OBJECT

private slots:
    void linesFollowTheTextTheFontAndTheWidth()
    {
        LineLimitedLabel label(2);
        label.resize(160, 60);
        label.setText(QStringLiteral("127.0.0.1:18082"));
        QCOMPARE(label.shownLines(), QStringList{QStringLiteral("127.0.0.1:18082")});
        const int oneLine = label.heightForWidth(160);
        QCOMPARE(label.heightForWidth(160), oneLine);

        label.setText(
            QStringLiteral("连接被拒绝，目标没有在监听， 请检查 目标主机 与 端口 是否 正确 以及 防火墙"));
        QCOMPARE(label.shownLines().size(), 2);
        QVERIFY(label.isElided());
        QVERIFY(label.heightForWidth(160) > oneLine);

        label.setText(QStringLiteral("无"));
        QCOMPARE(label.shownLines(), QStringList{QStringLiteral("无")});
        QCOMPARE(label.heightForWidth(160), oneLine);

        label.setText(QStringLiteral("a b c d e f g h"));
        const QStringList wide = label.shownLines();
        QFont larger = label.font();
        larger.setPointSizeF(larger.pointSizeF() * 4);
        label.setFont(larger);
        QVERIFY(label.shownLines() != wide);
        QVERIFY(label.heightForWidth(160) > oneLine);

        label.resize(2000, 60);
        QCOMPARE(label.shownLines(), QStringList{QStringLiteral("a b c d e f g h")});
    }
};

QUOREL_APP_TEST_MAIN(LineLimitedLabelTest)
#include "LineLimitedLabelTest.moc"
