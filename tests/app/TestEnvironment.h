#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace BrevantAppTest {

// Points HOME and the XDG folders into a fresh temporary folder for the whole test run, so a
// test never reads or writes the real user's files, also when tests run side by side.
class TestEnvironment {
public:
    TestEnvironment()
    {
        const QString root = folder_.path();
        for (const char* name : {"config", "state", "data", "cache", "runtime"}) {
            QDir(root).mkpath(QString::fromLatin1(name));
        }
        QFile::setPermissions(root + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", root.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toLocal8Bit());
        qputenv("XDG_STATE_HOME", (root + "/state").toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + "/data").toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (root + "/cache").toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toLocal8Bit());
    }
    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace BrevantAppTest

// QTEST_MAIN with the temporary environment set up before the application object exists.
#define QUOREL_APP_TEST_MAIN(TestClass)                                                                      \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        BrevantAppTest::TestEnvironment environment;                                                         \
        QApplication application(argc, argv);                                                                \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
