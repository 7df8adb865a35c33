#include "app/startup.h"

#include "app/config.h"
#include "app/ending.h"
#include "app/homefolder.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/actionrecord.h"
#include "store/bintables.h"
#include "store/indextables.h"
#include "store/versiontables.h"
#include "ui/errorbox.h"
#include "ui/prompts.h"
#include "ui/tfrmlogin.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QApplication>
#include <QDate>
#include <QDir>

namespace app {

bool connectDatabase(store::Database &db, Prompts &prompts, const QString &workingDir,
                     const QString &programDir)
{
    const std::optional<Config> config = readConfig(workingDir);
    if (!config) {
        db.close();
        prompts.message(QStringLiteral("提示"), QStringLiteral("未找到Config.ini文件"),
                        Prompts::Icon::Information);
        return false;
    }
    const QString name = databaseName(*config, programDir);
    try {
        db.close();
        if (name.trimmed().isEmpty())
            throw AppError(QStringLiteral("Config.ini 设置了 NET=1，但没有在 [DATAPATH] 中给出数据库的位置。"));
        db.open(name);
    } catch (const AppError &error) {
        // The engine's client has put signal handlers of its own in place, which would
        // keep an end asked for while the box is up from ending the program: ours
        // replace them for as long as it is up.
        EndOnSignals endOnSignals;
        QString text = QStringLiteral("数据库连接失败！");
        if (!name.trimmed().isEmpty())
            text += QStringLiteral("\n数据库：%1").arg(QDir::toNativeSeparators(name));
        text += QLatin1Char('\n') + error.text().trimmed();
        prompts.message(QStringLiteral("提示"), text, Prompts::Icon::None);
        return false;
    }
    return true;
}

int run(Prompts &prompts, Shell &shell)
{
    store::Database db;
    users::CurrentUser user;
    TfrmMain mainWindow(db, prompts, shell, user);

    // The program's own folder holds its companions; its home, Config.ini and data/: the
    // same folder when portable, the user's data folder when installed.
    mainWindow.setProgramFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const HomeFolder home = homeFolder();
    const QString programDir = home.path;
    mainWindow.setHomeFolder(programDir);
    if (home.installed && !reportErrors(prompts, [&programDir] {
            keepEngineLocksAtHome(programDir);
            prepareHomeFolder(programDir);
            QDir::setCurrent(programDir);
        }))
        return 1;
    // A pending restore is swapped in before anything reads the configuration. When that
    // fails, nothing is read and nothing connected: the login's first look-up says so.
    bool swapped = false;
    const bool restored = reportErrors(prompts, [&programDir, &swapped] {
        swapped = maintenance::applyPendingRestore(programDir, QDate::currentDate());
    });
    if (restored && !connectDatabase(db, prompts, QDir::currentPath(), programDir))
        return 0;
    // Once connected: what a killed program left of a backup, and the tables of the
    // index, the recycle bin, the file versions and the record on a database of an older program. A
    // failure is said; the start goes on.
    if (restored) {
        reportErrors(prompts, [&db] { maintenance::tidyAfterInterruptedBackup(db); });
        reportErrors(prompts, [&db] { store::ensureItemOrderIndex(db); });
        reportErrors(prompts, [&db] { store::ensureIndexTables(db); });
        reportErrors(prompts, [&db] { store::ensureBinTables(db); });
        reportErrors(prompts, [&db] { store::ensureVersionTables(db); });
        reportErrors(prompts, [&db] { store::ensureRecordTable(db); });
    }
    // From here on every way out closes the connection first.
    EndOnSignals endOnSignals;
    closeAtExit(&db);
    struct Forget
    {
        ~Forget() { closeAtExit(nullptr); }
    } forget;

    {
        TfrmLogin login(db, prompts, shell, mainWindow, user);
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    // The restored database says, from its first log-in on, that it was restored.
    if (swapped)
        reportErrors(prompts, [&db] {
            store::record(db, store::Act::RestoreDatabase, {}, QStringLiteral("恢复的数据库已启用"));
            db.commitRetaining();
        });

    prompts.setParentWidget(&mainWindow);
    mainWindow.show();
    const int code = QApplication::exec();
    prompts.setParentWidget(nullptr);
    // Closing commits whatever was executed and not yet committed, the log-out with it.
    reportErrors(prompts, [&db] {
        if (db.isOpen())
            store::record(db, store::Act::LogOut);
        db.close();
    });
    return code;
}

}
