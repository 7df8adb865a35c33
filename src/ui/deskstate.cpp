#include "ui/deskstate.h"

#include <QCryptographicHash>
#include <QSettings>

namespace {

// One group per database and user; the database's name is hashed, as a path or a
// server's address is no key.
QString groupOf(const QString &database, const QString &user)
{
    const QByteArray tag = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString::fromLatin1(tag) + QLatin1Char('/') + QString::fromLatin1(user.toUtf8().toHex());
}

}

DeskState readDeskState(const QString &database, const QString &user)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("desk"));
    store.beginGroup(groupOf(database, user));
    DeskState state;
    state.geometry = store.value(QStringLiteral("geometry")).toByteArray();
    state.splitter = store.value(QStringLiteral("splitter")).toByteArray();
    for (const QString &key : store.value(QStringLiteral("expanded")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        state.expanded.push_back(key.toLongLong());
    state.selected = store.value(QStringLiteral("selected")).toLongLong();
    return state;
}

void writeDeskState(const QString &database, const QString &user, const DeskState &state)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("desk"));
    store.beginGroup(groupOf(database, user));
    store.setValue(QStringLiteral("geometry"), state.geometry);
    store.setValue(QStringLiteral("splitter"), state.splitter);
    QStringList keys;
    for (const qint64 key : state.expanded)
        keys << QString::number(key);
    store.setValue(QStringLiteral("expanded"), keys.join(QLatin1Char(',')));
    store.setValue(QStringLiteral("selected"), state.selected);
}
