/*
 * Builds the lost-connection message, then loops on a two-button prompt until reconnect succeeds
 * or the user picks anything but "重新连接".
 */
#include "ui/connectionloss.h"

#include "ui/errorbox.h"
#include "ui/prompts.h"

#include <exception>

bool offerReconnect(Prompts &prompts, const QString &failure, bool changeLost, const std::function<void()> &reconnect)
{
    QString why = QStringLiteral("与数据库服务器的连接已断开。");
    if (changeLost)
        why += QStringLiteral("\n正在修改的内容没有保存，已经丢失。");
    why += QStringLiteral("\n\n") + failure;
    for (;;) {
        const int choice = prompts.choose(applicationTitle(), why + QStringLiteral("\n\n可以重新连接，或者退出程序。"),
                                          {QStringLiteral("重新连接"), QStringLiteral("退出程序")},
                                          Prompts::Icon::Warning);
        // Index 0 is "重新连接"; any other answer gives up.
        if (choice != 0)
            return false;
        // Nothing that failed is tried again, so nothing is written twice.
        try {
            reconnect();
            return true;
        } catch (const std::exception &error) {
            // The next prompt shows this reconnect failure in place of the first message.
            why = QStringLiteral("重新连接失败。\n\n") + QString::fromUtf8(error.what());
        }
    }
}
