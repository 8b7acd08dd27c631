#include "library/catalogue_check.h"

#include <QSqlQuery>

#include "library/sql_values.h"

namespace kov::library {

using sql::Str;

bool CheckCatalogueOf(SqlConnection& c, bool quick, std::vector<CatalogueProblem>* problems,
                      QString* error) {
    problems->clear();
    QSqlQuery q;
    if (c.dialect() == Dialect::Sqlite) {
        const QString check = quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check");
        QString why;
        if (!c.Exec(q, QStringLiteral("PRAGMA ") + check, {}, &why)) {
            // Too damaged even to be checked.
            problems->push_back({check.toStdString(), why.toStdString()});
        } else {
            while (q.next())
                if (const QString line = q.value(0).toString(); line != QLatin1String("ok"))
                    problems->push_back({check.toStdString(), line.toStdString()});
        }
    }
    // Past the indexes: a unique index that lost rows would hide the doubles it let in.
    const bool lite = c.dialect() == Dialect::Sqlite;
    if (!lite && !(c.Begin(error) && c.Exec(QStringLiteral("SET LOCAL enable_indexscan = off"), error) &&
                   c.Exec(QStringLiteral("SET LOCAL enable_indexonlyscan = off"), error) &&
                   c.Exec(QStringLiteral("SET LOCAL enable_bitmapscan = off"), error))) {
        c.Rollback();
        return false;
    }
    QString why;
    const bool read = c.Exec(q, QStringLiteral("SELECT sha256, COUNT(*) FROM records %1 GROUP BY "
                                                "sha256 HAVING COUNT(*) > 1 ORDER BY sha256")
                                     .arg(lite ? QStringLiteral("NOT INDEXED") : QString()),
                              {}, &why);
    while (read && q.next())
        problems->push_back({"doubles", Str(q.value(0)) + " is stored " +
                                            std::to_string(q.value(1).toLongLong()) + " times"});
    q = QSqlQuery();
    if (!lite) c.Rollback();
    if (!read) problems->push_back({"doubles", why.toStdString()});
    return true;
}

}  // namespace kov::library
