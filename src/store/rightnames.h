#pragma once

#include <QString>

// The function rights as stored in SaleGroup.GROUPID.
namespace store::rights {

inline QString add() { return QStringLiteral("增加文档"); }
inline QString remove() { return QStringLiteral("删除文档"); }
inline QString exportFiles() { return QStringLiteral("导出文档"); }

}
