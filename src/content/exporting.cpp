#include "content/exporting.h"

#include "content/fileerrors.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/statements.h"
#include "tree/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

namespace {

// A file made only when the first bytes come, so that an empty stored file writes nothing.
class FileOnFirstWrite : public QIODevice
{
public:
    explicit FileOnFirstWrite(const QString &path)
        : m_file(path)
    {
        open(QIODevice::WriteOnly);
    }
    void finish()
    {
        if (m_file.isOpen() && !m_file.flush())
            throw writeError(m_file);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw writeError(m_file);
        const qint64 written = m_file.write(data, size);
        if (written != size)
            throw writeError(m_file);
        return written;
    }

private:
    QFile m_file;
};

// The longest name, in bytes of the file system's encoding, that a folder takes.
constexpr int NameBytes = 255;

QString cutToNameBytes(const QString &text, qsizetype maxBytes)
{
    QString cut = text;
    while (!cut.isEmpty() && QFile::encodeName(cut).size() > maxBytes)
        cut.chop(cut.size() >= 2 && cut.back().isLowSurrogate() ? 2 : 1);
    return cut;
}

}

QString exportFileName(const QString &title, const QString &ext)
{
    if (title.contains(QLatin1Char('.')))
        return title;
    return store::trimmed(title) + QLatin1Char('.') + store::trimmed(ext);
}

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    if (safe.startsWith(QLatin1String("..")))
        safe.replace(0, 2, QStringLiteral("__"));
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("_");
    if (QFile::encodeName(safe).size() > NameBytes) {
        const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 ? safe.mid(dot) : QString();
        if (QFile::encodeName(ext).size() > NameBytes / 2)
            return cutToNameBytes(safe, NameBytes);
        const QString base = safe.left(safe.size() - ext.size());
        safe = cutToNameBytes(base, NameBytes - QFile::encodeName(ext).size()) + ext;
    }
    return safe;
}

Exporting::Exporting(tree::Workspace &ws)
    : m_ws(ws)
    , m_stored(ws.db())
{
    m_stored.setSql(QString::fromLatin1(store::sql::SelectFile));
}

QString Exporting::proposedName() const
{
    const tree::Node *node = m_ws.selected();
    if (!node)
        return {};
    const store::ClientDataSet &items = m_ws.items();
    return exportFileName(store::toText(items.valueOf(node->bookmark, items.title)),
                          store::toText(items.valueOf(node->bookmark, items.ext)));
}

bool Exporting::writeStoredFile(const tree::Node *node, const QString &path)
{
    const store::ClientDataSet &items = m_ws.items();
    store::Query &query = m_stored;
    query.close();
    query.bind(QStringLiteral("KindCode"), store::toInt(items.valueOf(node->bookmark, items.kindCode)));
    query.open();
    FileOnFirstWrite file(path);
    const bool written = query.next() && query.readBlob(QStringLiteral("FILECONTENT"), file) > 0;
    query.close();
    file.finish();
    return written;
}

void Exporting::exportSelected(const QString &path)
{
    if (const tree::Node *node = m_ws.selected())
        writeStoredFile(node, path);
}

QString Exporting::unusedPath(const QString &folder, const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString path = folder + QLatin1Char('/') + name;
    for (int n = 2; m_taken.count(path); ++n)
        path = folder + QLatin1Char('/') + safeFileName(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(ext));
    m_taken.insert(path);
    return path;
}

void Exporting::exportNode(tree::Node *node, const QString &folder, tree::Node *&last)
{
    last = node;
    if (!node->hasChildren()) {
        const store::ClientDataSet &items = m_ws.items();
        const QString name = safeFileName(exportFileName(store::toText(items.valueOf(node->bookmark, items.title)),
                                                         store::toText(items.valueOf(node->bookmark, items.ext))));
        const QString path = unusedPath(folder, name);
        if (!writeStoredFile(node, path))
            m_taken.erase(path);
        return;
    }
    const QString target = unusedPath(folder, safeFileName(node->text));
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target))
        throw AppError(QStringLiteral("不能建立目录，请检查有无建立目录权限 "));
    for (int i = node->childCount() - 1; i >= 0; --i)
        exportNode(node->child(i), target, last);
}

// The viewer is not asked to show each item on the way; it shows the last one at the end.
void Exporting::exportBranch(const QString &folder)
{
    tree::Node *node = m_ws.selected();
    if (!node)
        return;
    m_taken.clear();
    tree::Node *last = node;
    try {
        exportNode(node, QDir::cleanPath(folder), last);
    } catch (...) {
        m_ws.select(last);
        throw;
    }
    m_ws.select(last);
}

}
