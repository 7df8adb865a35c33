// The standard error box: its text rule, and that an error escaping any handler of
// any window reaches it.

#include "scriptedprompts.h"
#include "store/apperror.h"
#include "testmain.h"
#include "ui/errorbox.h"

#include <QMessageBox>
#include <QPushButton>

// Each private slot runs as one test; dotRule runs once for each row that dotRule_data adds.
class TestErrorBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dotRule_data();
    void dotRule();
    void uncaughtErrorReachesTheBox();
    void programSpeaksChinese();
};

// The task bar shows the program's title, and Qt's own buttons speak the program's language.
void TestErrorBox::programSpeaksChinese()
{
    // The check is against the fixed Chinese title, so changing the application's display name
    // breaks this test and the caption check in uncaughtErrorReachesTheBox.
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("汇笺电子文档管理系统"));
    // Standard buttons get their text from Qt, not from this code, so these checks pass only when
    // Qt's own strings are shown translated.
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

void TestErrorBox::dotRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The rows set the rule: a dot is added only after an ASCII character that sorts after '.', as
    // in "a/". Endings of "!", "-", a blank, a dot itself or any non-ASCII character stay as
    // given, and so does the empty text.
    QTest::newRow("Chinese punctuation") << "标题不能为空！" << "标题不能为空！";
    QTest::newRow("Chinese full stop") << "没有设置可以打开这类文件的程序。" << "没有设置可以打开这类文件的程序。";
    QTest::newRow("Chinese, no punctuation") << "用户编号不能为空" << "用户编号不能为空";
    QTest::newRow("Chinese quotes") << "无法读取“a”" << "无法读取“a”";
    QTest::newRow("letter") << "lock conflict" << "lock conflict.";
    QTest::newRow("digit") << "code 5" << "code 5.";
    QTest::newRow("slash sorts after the dot") << "a/" << "a/.";
    QTest::newRow("already a dot") << "done." << "done.";
    QTest::newRow("ASCII exclamation sorts before") << "failed!" << "failed!";
    QTest::newRow("hyphen sorts before") << "a-" << "a-";
    QTest::newRow("blank") << "a " << "a ";
    QTest::newRow("empty") << "" << "";
}

void TestErrorBox::dotRule()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(standardErrorText(text), shown);
}

void TestErrorBox::uncaughtErrorReachesTheBox()
{
    ScriptedPrompts prompts;
    // This assumes qApp is an Application. The click emits clicked synchronously, so the throw
    // happens inside mouseClick, and the application must catch it and send it to these prompts.
    static_cast<Application *>(qApp)->setPrompts(&prompts);
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, [] { throw AppError(QStringLiteral("含有子项，请先删除子项！")); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The prompts are cleared before the local object goes out of scope, so later tests find no
    // pointer to a destroyed object.
    static_cast<Application *>(qApp)->setPrompts(nullptr);

    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].caption, QStringLiteral("汇笺电子文档管理系统"));
    QCOMPARE(prompts.shown[0].text, QStringLiteral("含有子项，请先删除子项！"));
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Error);
}

HUIJIAN_TEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
