#pragma once
// Values between the catalogue's rows and the program: texts, numbers and nulls as Qt SQL binds
// them, and paths as their text and (where that loses bytes) their bytes.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <string>

#include "library/library.h"

namespace kov::library::sql {

inline QVariant Text(const std::string& s) { return QString::fromStdString(s); }
inline QVariant Int(int64_t v) { return qlonglong(v); }
inline QVariant NullInt() { return QVariant(QMetaType::fromType<qlonglong>()); }
inline QVariant NullReal() { return QVariant(QMetaType::fromType<double>()); }
inline QVariant TimeOrNull(LocalMs t) { return t == kNoTime ? NullInt() : Int(t); }
inline LocalMs TimeOf(const QVariant& v) { return v.isNull() ? kNoTime : LocalMs(v.toLongLong()); }
inline std::string Str(const QVariant& v) { return v.toString().toStdString(); }

// A path as text (U+FFFD where its bytes are not UTF-8) and, only then, as its bytes.
inline QVariant PathText(const std::string& path) {
    return path.empty() ? QVariant(QMetaType::fromType<QString>()) : Text(path);
}
inline QVariant PathBytes(const std::string& path) {
    const QByteArray bytes = QByteArray::fromStdString(path);
    if (QString::fromUtf8(bytes).toUtf8() == bytes) return QVariant(QMetaType::fromType<QByteArray>());
    return bytes;
}
// The path back from its two columns.
inline std::string PathOf(const QVariant& text, const QVariant& bytes) {
    if (!bytes.isNull()) return bytes.toByteArray().toStdString();
    return text.isNull() ? std::string() : Str(text);
}
// The path a user opens (the archive's copy when there is one), from text and bytes of both.
inline std::string OpenPathOf(const QVariant& path, const QVariant& path_bytes,
                       const QVariant& archive, const QVariant& archive_bytes) {
    return archive.isNull() ? PathOf(path, path_bytes) : PathOf(archive, archive_bytes);
}


}  // namespace kov::library::sql
