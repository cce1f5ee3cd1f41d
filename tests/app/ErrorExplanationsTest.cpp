/*
 * Checks the Chinese explanation of each listed service error in two ways. The table-driven test
 * pins the exact wording that a kind and a raw description lead to, and the second test walks the
 * enum by number to prove that no kind has an empty or a shared text. A new kind therefore needs a
 * row in the table as well as a look at the loop's upper bound.
 */
#include "TestEnvironment.h"

#include "BrevantApp/Texts/ErrorExplanations.h"

using BrevantApp::ErrorExplanations;
using BrevantCore::ServiceErrorKind;

// Lets the optional kind travel through a test data column, where nullopt stands for an error of
// no known kind.
Q_DECLARE_METATYPE(std::optional<ServiceErrorKind>)

// Every kind of error the service has, explained in Chinese; an error of no known kind is
// shown by its own description.
class ErrorExplanationsTest : public QObject {
    Q_OBJECT

private slots:
    void explain_data()
    {
        QTest::addColumn<std::optional<ServiceErrorKind>>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("text");
        // The literals hold Chinese text in UTF-8, so both strings are decoded explicitly on their
        // way into the QString columns.
        const auto row = [](const char* name, std::optional<ServiceErrorKind> kind, const char* description,
                            const char* text) {
            QTest::newRow(name) << kind << QString::fromUtf8(description) << QString::fromUtf8(text);
        };
        // The descriptions are raw messages as a failing call might give them. For a known kind
        // the expected text contains none of it: the address, port and delay in this row must not
        // show up in the explanation.
        row("unreachable", ServiceErrorKind::discoveryUnreachable,
            "Failed to connect to 192.0.2.1 port 80 after 0 ms: Couldn't connect to server",
            "无法连接动态地址接口，请检查网络和接口地址。");
        row("timed out", ServiceErrorKind::discoveryTimedOut, "Connection timed out after 8001 milliseconds",
            "动态地址接口响应超时，服务器可能繁忙或网络不通。");
        row("no Location", ServiceErrorKind::missingLocation, "missingLocation",
            "动态地址接口的应答没有 Location 头，无法得知目标地址。");
        row("bad Location", ServiceErrorKind::badLocation, "malformedLocation(\"https://\")",
            "动态地址接口返回的 Location 不是有效的目标地址。");
        row("not HTTP", ServiceErrorKind::notHTTP, "invalidHTTPResponse",
            "动态地址接口返回的不是 HTTP 应答，请检查接口地址和端口。");
        row("untrusted certificate", ServiceErrorKind::tlsUntrusted,
            "SSL certificate problem: self-signed certificate", "动态地址接口的 TLS 证书不受信任。");
        // Here the description is itself Chinese and names the program and its PID. The
        // explanation still has to be the fixed sentence for the kind, without those details.
        row("port held", ServiceErrorKind::portOccupied, "本地端口被 nginx 占用 [PID=812]",
            "本地监听端口已被其他程序占用，请关闭该程序或更换端口。");
        row("socat missing", ServiceErrorKind::socatMissing,
            "cannot launch /usr/bin/socat: No such file or directory", "未找到 socat，请安装 socat 软件包。");
        row("socat not runnable", ServiceErrorKind::socatNotRunnable,
            "cannot launch /usr/bin/socat: Permission denied",
            "socat 无法运行，请检查文件的执行权限或重新安装 socat。");
        row("socat exited", ServiceErrorKind::socatExitedAtOnce, "socat exited at once",
            "socat 启动后立即退出，原因见错误描述。");
        row("socat not listening", ServiceErrorKind::socatNotListening,
            "processNotListening(host: \"127.0.0.1\", port: 18082)",
            "socat 已启动，但没有在本地端口上开始监听。");
        row("target is the listen address", ServiceErrorKind::targetIsListenAddress,
            "targetIsListenEndpoint(host: \"127.0.0.1\", port: 18082)",
            "动态地址接口给出的目标就是本机监听地址，转发会指向自己，已拒绝。");
        row("listen port", ServiceErrorKind::invalidListenPort, "invalidListenPort(80)",
            "本地监听端口无效，请使用 1024 到 65535 之间的端口。");
        row("config not writable", ServiceErrorKind::configNotWritable,
            "Cannot create a temporary file for config.json: Read-only file system",
            "配置文件无法写入，请检查配置目录的权限和磁盘空间。");
        // The one row without a kind: description and expected text are the same string, so the
        // description has to come back unchanged.
        row("unknown kind", std::nullopt, "Cannot read config.json: Input/output error",
            "Cannot read config.json: Input/output error");
    }
    void explain()
    {
        QFETCH(std::optional<ServiceErrorKind>, kind);
        QFETCH(QString, description);
        QFETCH(QString, text);
        QCOMPARE(ErrorExplanations::explain(kind, description), text);
    }

    // A kind added to the service without words in the table would show an empty text.
    void everyKindHasItsOwnText()
    {
        QStringList seen;
        // Relies on kinds numbered without gaps from 0, with configNotWritable last.
        for (int kind = 0; kind <= static_cast<int>(ServiceErrorKind::configNotWritable); ++kind) {
            const QString text = ErrorExplanations::text(static_cast<ServiceErrorKind>(kind));
            // An empty text says nothing about its origin, so the failure message gives the kind's
            // number.
            QVERIFY2(!text.isEmpty(), qPrintable(QString::number(kind)));
            // Two kinds sharing a sentence fail at the second one, and the message shows the
            // sentence they share.
            QVERIFY2(!seen.contains(text), qPrintable(text));
            seen.append(text);
        }
    }
};

QUOREL_APP_TEST_MAIN(ErrorExplanationsTest)
#include "ErrorExplanationsTest.moc"
