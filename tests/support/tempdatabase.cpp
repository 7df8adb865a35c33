#include "tempdatabase.h"

#include "store/apperror.h"
#include "store/query.h"
#include "store/schema.h"

#include <stdexcept>

TempDatabase::TempDatabase()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_path = m_dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(m_path);
    m_db.open(m_path);
}

TempDatabase::~TempDatabase()
{
    try {
        m_db.close();
    } catch (const AppError &error) {
        qWarning("closing the test database failed: %s", error.what());
    }
}

void TempDatabase::exec(const QString &sql)
{
    store::Query query(m_db);
    query.setSql(sql);
    query.execute();
    m_db.commitRetaining();
}
