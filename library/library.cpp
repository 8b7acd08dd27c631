#include "library/library.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "library/sql_library.h"
#include "platform/content_hash.h"
#include "trip/trip_reader.h"

namespace kov::library {

int64_t RecordFacts::utc_shift_ms() const {
    return int64_t(utc_offset_min) * 60000 + std::llround(drift_s * 1000);
}

QString DefaultLocation() {
    const std::string dir = UserDataDir();
    if (dir.empty()) return {};
    return QDir(QString::fromStdString(dir)).filePath(QStringLiteral("library.sqlite"));
}

QString LocationFromEnvironment() {
    const char* env = std::getenv("KOV_LIBRARY");
    // A variable that is set but empty counts as not set.
    if (env && *env) return QString::fromLocal8Bit(env);
    return DefaultLocation();
}

QString RedactLocation(const QString& location) {
    if (!location.contains(QLatin1String("://"))) return location;
    QUrl url(location);
    if (!url.isValid()) {
        // Not readable as a URI: keep only what is before any user part.
        const qsizetype at = location.indexOf(u'@');
        return at < 0 ? location : location.left(location.indexOf(QLatin1String("://")) + 3) +
                                       QStringLiteral("...") + location.mid(at);
    }
    if (!url.password().isEmpty()) url.setPassword(QStringLiteral("***"));
    QString text = url.toString();
    // A password given as a query item.
    static const QRegularExpression query_password(QStringLiteral("([?&]password=)[^&]*"));
    // The first group puts the key back: "?password=abc&x=1" becomes "?password=***&x=1".
    text.replace(query_password, QStringLiteral("\\1***"));
    return text;
}

std::unique_ptr<Library> OpenLibrary(const QString& location, QString* error, Access access) {
    if (location.isEmpty()) {
        *error = QStringLiteral("no library: neither --library nor KOV_LIBRARY is set and there "
                                "is no data folder (HOME unset)");
        return nullptr;
    }
    return OpenSqlLibrary(location, error, access);
}

std::string LocalText(LocalMs t) {
    if (t == kNoTime) return {};
    std::string s = calendar_text_ms(epoch_ms_to_calendar(t));
    // Cuts the milliseconds, a dot and three digits, off the end.
    s.resize(s.size() - 4);
    return s;
}

bool ParseLocalText(const std::string& text, LocalMs* out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // The separator, a space or T, is matched but not counted. "2024-05-06 07:08:09" yields 6 and
    // a further character makes it 7, which is refused through `tail`.
    const int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d%c", &y, &mo, &d, &h,
                              &mi, &s, &tail);
    // A date alone means midnight. The length test refuses text such as "2024-05-06x", which also
    // yields 3.
    if (n == 3 && text.size() == 10) {
        h = mi = s = 0;
    } else if (n != 6) {
        return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return false;
    CalendarTime c;
    c.year = uint16_t(y);
    c.month = uint16_t(mo);
    c.day = uint16_t(d);
    c.hour = uint16_t(h);
    c.minute = uint16_t(mi);
    c.second = uint16_t(s);
    *out = calendar_to_epoch_ms(c);
    return true;
}

}  // namespace kov::library
