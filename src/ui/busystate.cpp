/*
 * Decides whether a window may close while an import or backup runs, asking the user first.
 */
#include "ui/busystate.h"

#include "ui/prompts.h"
#include "ui/tloadingform.h"

bool BusyState::allowsClosing(Prompts &prompts)
{
    switch (work) {
    case Work::None:
        return true;
    case Work::Backup:
    case Work::Import:
        if (prompts.confirm(QStringLiteral("提示"),
                            work == Work::Backup ? QStringLiteral("正在进行数据备份，要停止备份并退出吗？")
                                                 : QStringLiteral("正在导入，要取消导入并退出吗？"),
                            Prompts::Icon::Question)) {
            closeWhenDone = true;
            if (popup)
                popup->cancel();
        }
        // Even on yes the window stays for now: it closes once the work has stopped and
        // closeWhenDone is seen.
        return false;
    }
    return false;
}
